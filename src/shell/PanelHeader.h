#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

// A round, icon-only button of the panel header.
class HeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        int side = 23;       // square frame
        int iconSize = 14;   // glyph size
        bool alwaysBacked = false; // the back button sits on its circle whether active or not
    };

    HeaderButton(const QString& symbol, const Style& style, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbol; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Tilted by 45 degrees (the pin when the panel is not pinned).
    void setRotated(bool rotated);
    bool isRotated() const { return m_rotated; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Style m_style;
    bool m_active = false;
    bool m_rotated = false;
};

// The header row of the open panel: back (only over the expanded now-playing view), the title,
// and the feedback and pin buttons.
class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setBackVisible(bool visible);
    void setFeedbackActive(bool active);
    void setPinned(bool pinned);

    HeaderButton* backButton() const { return m_back; }
    HeaderButton* feedbackButton() const { return m_feedback; }
    HeaderButton* pinButton() const { return m_pin; }

signals:
    void backClicked();
    void feedbackClicked();
    void pinClicked();

private:
    HeaderButton* m_back;
    QLabel* m_title;
    HeaderButton* m_feedback;
    HeaderButton* m_pin;
};
