#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// A thin capsule track with a filled capsule from its left end: percent of the width, at least
// a 4-pixel stub so that 0 still shows. Optionally eases to a new value over 0.4 s.
class PercentBar : public QWidget {
public:
    explicit PercentBar(bool animated, QWidget* parent = nullptr);

    // 0 and below read as 0, above 100 as 100.
    void setPercent(double percent);
    void setFillColor(const QColor& color);
    QColor fillColor() const { return m_fill; }
    // The fraction of the track that is filled (the animation's target).
    double fraction() const { return m_target; }
    // The filled part as it is drawn now.
    QRectF fillRect() const;
    QSize sizeHint() const override { return { 80, 5 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_animated;
    double m_target = 0;
    double m_shown = 0;
    QColor m_fill;
    QVariantAnimation m_animation;
};
