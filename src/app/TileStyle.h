#pragma once

#include "app/AppTheme.h"

#include <QColor>
#include <QWidget>

class QPainter;
class ThemeManager;

// The rounded tile behind a tool's block. It hosts one content widget; under the glass theme it
// ignores its own opacity and radius and draws the glass tile (radius 22, fill white 0.12, a
// 0.5 pt border white 0.07 over the content).
class TileStyle : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        double radius = 0;
        // Transparent when there is no border.
        QColor border;
        double borderWidth = 0;

        bool operator==(const Look&) const = default;
    };

    static Look look(AppTheme theme, double opacity, double radius);
    // The tile's background (and, for glass, its border) painted into rect.
    static void paintBackground(QPainter& painter, const QRectF& rect, const Look& look);
    static void paintBorder(QPainter& painter, const QRectF& rect, const Look& look);

    TileStyle(double opacity, double radius, QWidget* parent = nullptr);
    TileStyle(ThemeManager& themes, double opacity, double radius, QWidget* parent = nullptr);
    ~TileStyle() override;

    // Puts content in the tile, filling it; the tile takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    Look currentLook() const;
    ThemeManager& themes() const { return m_themes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Lets a subclass lay its own content out inside the tile.
    virtual void themeChanged(AppTheme theme);

private:
    class BorderOverlay;
    void applyTheme();
    void updateShape();

    ThemeManager& m_themes;
    double m_opacity;
    double m_radius;
    QWidget* m_content = nullptr;
    BorderOverlay* m_border = nullptr;
};
