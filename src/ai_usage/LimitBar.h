#pragma once

#include "ai_usage/AIUsageLogic.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

class FigureLabel;
class QLabel;
class ElidingLabel;

// The 5-point capsule of a limit bar: a faint track and a fill from its left end, white or the
// warning red, and an optional white pace marker.
class LimitTrack : public QWidget {
    Q_OBJECT
public:
    explicit LimitTrack(QWidget* parent = nullptr);
    void set(double percent, bool warn, std::optional<double> pace);

    QRectF trackRect() const;
    QRectF fillRect() const;
    QColor fillColor() const;
    // The marker's rectangle; none without a pace.
    std::optional<QRectF> paceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_percent = 0;
    bool m_warn = false;
    std::optional<double> m_pace;
};

// One usage window as a bar: its title and "N% used" above, the reset text and an optional
// flame-marked warning below.
class LimitBar : public QWidget {
    Q_OBJECT
public:
    explicit LimitBar(QWidget* parent = nullptr);

    // The percent is shown unclamped in the label; the bar is drawn clamped to 0…100.
    void set(const AIUsageLogic::BarFigures& figures);

    QString title() const;
    QString percentText() const;
    QString footLeft() const;
    // Empty when there is no right foot.
    QString footRight() const;
    const LimitTrack* track() const { return m_track; }

private:
    QLabel* m_title;
    FigureLabel* m_percent;
    LimitTrack* m_track;
    ElidingLabel* m_footLeft;
    QWidget* m_flame;
    QLabel* m_footRight;
};
