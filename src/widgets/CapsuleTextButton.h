#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

// A text on a capsule, as the weather tool's range, unit and access buttons are drawn.
class CapsuleTextButton : public QAbstractButton {
    Q_OBJECT
public:
    CapsuleTextButton(const QString& text, int height, int inset, const QFont& font, QWidget* parent = nullptr);
    void setColors(const QColor& fill, const QColor& text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_height;
    int m_inset;
    QColor m_fill;
    QColor m_text = Qt::white;
};
