#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;
class SliderCard;
class ThemeManager;
class TileStyle;

// A slider card over a system level in percent (output volume, display brightness), or a notice
// in its place while the level cannot be read. While shown it follows changes made elsewhere
// once a second and writes the user's moves to the system. The level is asked for without
// waiting: the card shows the last value known until the answer comes.
class SystemLevelCard : public QWidget {
    Q_OBJECT
public:
    // How the card reaches its level, as a scalar from 0 to 1.
    struct Level {
        // Asks for the level; the answer (nothing when it cannot be read) comes on the main
        // thread, at once or later, unless the context is gone by then.
        std::function<void(QObject* context, std::function<void(std::optional<double>)> answer)> read;
        std::function<void(double)> write;
        // The slider's symbol for a percent.
        std::function<QString(double)> icon;
        // Where a new card starts until read answers; half way when empty or when it knows nothing.
        std::function<std::optional<double>()> lastKnown = {};
    };

    bool available() const { return m_available; }
    // Asks again whether the level can be read, then brings the slider in line with it unless
    // the user moved it within 1.2 s. Nothing new is asked while an answer is awaited.
    void sync();

    SliderCard* card() const { return m_card; }
    TileStyle* notice() const { return m_notice; }

protected:
    SystemLevelCard(ThemeManager& themes, Level level, const QString& title, const QString& noticeSymbol,
        const QString& noticeText, QWidget* parent);

    double percent() const { return m_percent; }
    // A new slider value, as from the user's drag; once on screen, a value away from the
    // system's is written to it.
    void setPercent(double percent);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setAvailable(bool available);
    void apply(std::optional<double> system);

    Level m_level;
    QStackedLayout* m_stack;
    SliderCard* m_card;
    TileStyle* m_notice;
    double m_percent;
    bool m_available;
    // The system's level at the last answer.
    std::optional<double> m_system;
    bool m_asking = false;
    QDateTime m_lastUserChange;
    QTimer m_poll;
    bool m_onScreen = false;
};
