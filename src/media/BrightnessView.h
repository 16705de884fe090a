#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QStackedLayout;
class SliderCard;
class ThemeManager;
class TileStyle;

// The display brightness card, or a notice in its place while the built-in display's
// brightness cannot be read. Like the volume card it follows the system once a second while
// shown and writes the user's moves.
class BrightnessView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNotice = "Brightness control isn't available for this display";

    explicit BrightnessView(QWidget* parent = nullptr);
    explicit BrightnessView(ThemeManager& themes, QWidget* parent = nullptr);

    double brightness() const { return m_brightness; }
    bool available() const { return m_available; }
    // A new slider value, as from the user's drag; once on screen, a value away from the
    // system's is written to it.
    void setBrightness(double percent);
    // Rechecks whether the display can be read, then brings the slider in line with it unless
    // the user moved it within 1.2 s.
    void sync();

    SliderCard* card() const { return m_card; }
    TileStyle* notice() const { return m_notice; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setAvailable(bool available);

    QStackedLayout* m_stack;
    SliderCard* m_card;
    TileStyle* m_notice;
    double m_brightness;
    bool m_available;
    QDateTime m_lastUserChange;
    QTimer m_poll;
    bool m_onScreen = false;
};
