#pragma once

#include <QAbstractButton>
#include <QString>

// A round button: a symbol over a faint white disc; its help text is also its accessible name.
class PrompterCircleButton : public QAbstractButton {
    Q_OBJECT
public:
    PrompterCircleButton(const QString& symbol, int diameter, double fill, const QString& help, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QString& help);
    void setFill(double fill);
    double fill() const { return m_fill; }
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return { m_diameter, m_diameter }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    int m_diameter;
    double m_fill;
};

// A capsule with a small symbol and a title.
class PrompterPill : public QAbstractButton {
    Q_OBJECT
public:
    PrompterPill(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
};

// The letter "A" at a given size, for the text size buttons.
class PrompterLetterButton : public QAbstractButton {
    Q_OBJECT
public:
    PrompterLetterButton(int pixelSize, bool bold, const QString& help, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 18, 22 }; }

protected:
    void paintEvent(QPaintEvent*) override;
};
