#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// A plain rounded shape filled with one colour behind a tool's controls: cards, bars and chip
// strips. Without a radius it is a capsule.
class RoundedFill : public QWidget {
public:
    RoundedFill(const QColor& fill, std::optional<double> radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    std::optional<double> m_radius;
};
