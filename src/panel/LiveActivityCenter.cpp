/*
 * Holds the state shared by the notch's parts and announces changes through signals. A setter
 * stores the new value first and then emits, and stays silent when the value is equal, so a
 * listener can read the getters inside its slot and repeated writes cost nothing. Banners and
 * flashes take a longer path: they are queued to the object's own thread, where the fields are
 * changed and, for a banner, a timer is started to clear it.
 */
#include "panel/LiveActivityCenter.h"

#include "platform/Clock.h"
#include "platform/DistantPast.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 2.5 gives 2500. Zero, negative, NaN and infinite durations give 0, and long ones are capped
// before the cast, which would otherwise overflow int.
int toMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return int(std::min(seconds * 1000.0, double(std::numeric_limits<int>::max())));
}

template <class T, class Signal>
void update(LiveActivityCenter* self, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(self->*signal)();
}

// Like update, for signals that carry the new value.
template <class Signal>
void updateBool(LiveActivityCenter* self, bool& field, bool value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(self->*signal)(value);
}

} // namespace

LiveActivityCenter::LiveActivityCenter()
    : lastTabSwitch(platform::distantPast())
    , m_flashUntil(platform::distantPast())
{
    // The first user may be a background thread posting a banner; the state belongs to main.
    if (auto* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

LiveActivityCenter& LiveActivityCenter::shared()
{
    // Created at first use and never deleted, so it still exists while other statics are destroyed
    // at exit.
    static auto* center = new LiveActivityCenter();
    return *center;
}

void LiveActivityCenter::postBanner(const QString& text, double seconds, const QString& icon)
{
    // Queued on this object, so the work runs on the main thread and is dropped with the object.
    QMetaObject::invokeMethod(this, [this, text, seconds, icon] {
        // Each post gets its own number, so an earlier post's timer never clears a later post of
        // the same text.
        const quint64 post = ++m_bannerPost;
        // The icon first, so that listeners told of the new text read its icon with it.
        const bool iconChanged = m_bannerIcon != icon;
        m_bannerIcon = icon;
        // Emits at most once per post, also when both text and icon differ. A repeat of the same
        // text and icon emits nothing but still starts a new period.
        if (m_banner != text)
            update(this, m_banner, std::optional<QString>(text), &LiveActivityCenter::bannerChanged);
        else if (iconChanged)
            emit bannerChanged();
        // Post 1 at 0 s for 5 s and post 2 at 3 s for 5 s: the first timer fires at 5 s, finds
        // number 2 and leaves the banner, which the second clears at 8 s.
        QTimer::singleShot(toMs(seconds), this, [this, post] {
            if (post != m_bannerPost || !m_banner)
                return;
            m_banner.reset();
            m_bannerIcon.clear();
            emit bannerChanged();
        });
    }, Qt::QueuedConnection);
}

void LiveActivityCenter::flash(double seconds)
{
    QMetaObject::invokeMethod(this, [this, seconds] {
        // Counted from when the queued call runs. The new end replaces the old one even when it is
        // earlier, so a short flash can cut a longer one.
        const QDateTime until = platform::Clock::currentTime().addMSecs(toMs(seconds));
        update(this, m_flashUntil, until, &LiveActivityCenter::flashUntilChanged);
    }, Qt::QueuedConnection);
}

void LiveActivityCenter::setRevenueToday(const QString& v) { update(this, m_revenueToday, v, &LiveActivityCenter::revenueTodayChanged); }
// Uses update although the value is a bool, because revenueTodayChanged has no argument. Changing
// both the total and this mark therefore notifies twice.
void LiveActivityCenter::setRevenueOutdated(bool v) { update(this, m_revenueOutdated, v, &LiveActivityCenter::revenueTodayChanged); }
void LiveActivityCenter::setLiveVisitors(const std::optional<qint64>& v) { update(this, m_liveVisitors, v, &LiveActivityCenter::liveVisitorsChanged); }
void LiveActivityCenter::setPanelOpen(bool v) { updateBool(this, m_panelOpen, v, &LiveActivityCenter::panelOpenChanged); }
void LiveActivityCenter::setPrewarm(bool v) { updateBool(this, m_prewarm, v, &LiveActivityCenter::prewarmChanged); }
void LiveActivityCenter::setPinned(bool v) { updateBool(this, m_pinned, v, &LiveActivityCenter::pinnedChanged); }
void LiveActivityCenter::setSettingsOpen(bool v) { updateBool(this, m_settingsOpen, v, &LiveActivityCenter::settingsOpenChanged); }
void LiveActivityCenter::setFullscreenActive(bool v) { updateBool(this, m_fullscreenActive, v, &LiveActivityCenter::fullscreenActiveChanged); }

// Holds are counted, so several can overlap and the panel counts as held until the last is given
// back. No signal tells of either change; heldOpen() has to be read when the decision is made.
PanelHold LiveActivityCenter::holdOpen()
{
    ++m_holds;
    return PanelHold(this);
}

void LiveActivityCenter::giveBackHold()
{
    --m_holds;
}

void LiveActivityCenter::setPanelScale(double v)
{
    // Compared here because the signal carries a double, which neither helper passes on.
    if (m_panelScale == v)
        return;
    m_panelScale = v;
    emit panelScaleChanged(v);
}

void LiveActivityCenter::setNotchSize(const QSizeF& v)
{
    // QSizeF compares with a small tolerance, so a mere rounding difference is neither stored nor
    // announced.
    update(this, m_notchSize, v, &LiveActivityCenter::notchSizeChanged);
}
