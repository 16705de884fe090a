#pragma once

#include "panel/DotMatrix.h"
#include "panel/MessageAnimation.h"

#include <QColor>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <vector>

// A text as dots scrolling from right to left across the widget's full width, the nine rows
// centred vertically, animated every frame while shown.
class DotMatrixScroller : public QWidget {
    Q_OBJECT
public:
    struct Dot {
        QPointF center;
        double radius = 0;
        QColor color; // its alpha is the dot's opacity

        bool operator==(const Dot&) const = default;
    };

    DotMatrixScroller(const QString& text, const QColor& color, MessageAnimation animation, double pitch,
        double speed, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const QColor& color);
    void setAnimation(MessageAnimation animation);
    const QString& text() const { return m_text; }
    const DotMatrix::Grid& grid() const { return m_grid; }

    // The dots of one frame at t seconds since 1 January 2001 on a canvas of the given size.
    static std::vector<Dot> frame(const DotMatrix::Grid& grid, MessageAnimation animation, const QColor& color,
        double pitch, double speed, double t, const QSizeF& size);
    // t of frames drawn at the given instant.
    static double frameTime(const QDateTime& at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    MessageAnimation m_animation;
    double m_pitch;
    double m_speed;
    DotMatrix::Grid m_grid;
    QTimer m_frames;
};
