#pragma once

#include "app/TileStyle.h"

class AdaptiveSlider;
class QLabel;
class QVBoxLayout;

// A tile holding an optional title and an AdaptiveSlider. The title shows under the glass theme
// only; the tile is white 0.1 with radius 8 under the other themes.
class SliderCard : public TileStyle {
    Q_OBJECT
public:
    SliderCard(const QString& title, const QString& icon, QWidget* parent = nullptr);
    SliderCard(ThemeManager& themes, const QString& title, const QString& icon, QWidget* parent = nullptr);

    AdaptiveSlider* slider() const { return m_slider; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void themeChanged(AppTheme theme) override;

private:
    QVBoxLayout* m_column;
    QLabel* m_title;
    AdaptiveSlider* m_slider;
};
