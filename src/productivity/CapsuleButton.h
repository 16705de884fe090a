#pragma once

#include <QAbstractButton>

// A small text button on a white capsule; brighter while highlighted, faded while disabled.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    CapsuleButton(const QString& text, int height, QWidget* parent = nullptr);

    void setHighlighted(bool on);
    bool highlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_height;
    bool m_highlighted = false;
};
