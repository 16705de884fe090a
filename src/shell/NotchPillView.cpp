/*
 * Draws the closed pill in a widget that lets the mouse through, and keeps it in step with the
 * services it listens to. Most of their signals lead to refresh, the timeline and the timers store
 * to tick; both build a Look for the present moment. present stores it, starts the size tweens,
 * places the message and equalizer children, arms the next tick and has the pill painted. Each
 * step of a tween comes back through refresh, since it moves the frame. paintEvent works out the
 * state again for its own moment instead of using the stored Look.
 */
#include "shell/NotchPillView.h"

#include "app/Animation.h"
#include "app/OutdatedMark.h"
#include "app/ThemeManager.h"
#include "app/UiFont.h"
#include "media/NowPlayingService.h"
#include "panel/DotMatrix.h"
#include "panel/DotMatrixScroller.h"
#include "panel/LiveActivityCenter.h"
#include "panel/LiveModeSetting.h"
#include "panel/MessageSettings.h"
#include "panel/NotchShape.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "productivity/TimersStore.h"
#include "shell/EqualizerBars.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

namespace {

const QString kSimulateNotch = QStringLiteral("simulate_notch");
const QString kScratchpad = QStringLiteral("scratchpad_text");
constexpr double kFlare = 6;
constexpr double kBadge = 16;
constexpr double kBadgeLead = 12;
constexpr double kValueLead = 9.5;
constexpr double kMessagePadding = 14;
constexpr int kEaseMs = 200;

// Takes the notch height given to the constructor, not the animated one. Leaving out 2 at the
// bottom raises the row's centre by 1.
double bottomPadding(double height)
{
    return height > 28 ? 2 : 0;
}

} // namespace

NotchPillView::NotchPillView(double notchWidth, double height, bool hasHardwareNotch, QWidget* parent)
    : NotchPillView(notchWidth, height, hasHardwareNotch,
        { LiveActivityCenter::shared(), ThemeManager::shared(), platform::Defaults::shared(), NowPlayingService::shared(),
            TimersStore::shared() },
        parent)
{
}

// The services are referred to, not owned, and must outlive the widget: its destructor may still
// call the player.
NotchPillView::NotchPillView(double notchWidth, double height, bool hasHardwareNotch, Services services, QWidget* parent)
    : QWidget(parent)
    , m_notchWidth(notchWidth)
    , m_height(height)
    , m_hasHardwareNotch(hasHardwareNotch)
    , m_services(services)
    , m_width(new Tween(notchWidth, this))
    , m_offset(new Tween(0, this))
    , m_frameHeight(new Tween(height, this))
    , m_scroller(new DotMatrixScroller(QString(), Qt::white, MessageAnimation::Wave, 3, 14, this))
    , m_equalizer(new EqualizerBars(Qt::white, true, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scroller->hide();
    m_equalizer->hide();

    // The tweens start at the size the current inputs ask for, so the pill does not first grow
    // from the bare notch. The jumps come before valueChanged is connected, so they cannot run
    // refresh in the middle of the constructor.
    const auto geometry = targetGeometry(platform::Clock::currentTime());
    m_width->jumpTo(geometry.width);
    m_offset->jumpTo(geometry.offsetX);
    m_frameHeight->jumpTo(geometry.height);
    for (Tween* tween : { m_width, m_offset, m_frameHeight })
        connect(tween, &Tween::valueChanged, this, [this] { refresh(); });

    m_timeline.setSingleShot(true);
    // Due as the look turns (a blink, a second), not up to 5 % early or late.
    m_timeline.setTimerType(Qt::PreciseTimer);
    // The timeline and the store lead to tick rather than refresh, so a beat that leaves the look
    // as it was costs no painting.
    connect(&m_timeline, &QTimer::timeout, this, &NotchPillView::tick);
    // The store's ticker beats as a running pomodoro's or countdown's second turns.
    connect(&m_services.timers, &TimersStore::changed, this, &NotchPillView::tick);
    LiveActivityCenter* center = &m_services.center;
    for (auto signal : { &LiveActivityCenter::bannerChanged, &LiveActivityCenter::flashUntilChanged,
             &LiveActivityCenter::revenueTodayChanged, &LiveActivityCenter::liveVisitorsChanged })
        connect(center, signal, this, &NotchPillView::refresh);
    connect(center, &LiveActivityCenter::panelOpenChanged, this, &NotchPillView::refresh);
    connect(center, &LiveActivityCenter::fullscreenActiveChanged, this, &NotchPillView::refresh);
    connect(&m_services.themes, &ThemeManager::currentThemeChanged, this, &NotchPillView::refresh);
    connect(&m_services.nowPlaying, &NowPlayingService::infoChanged, this, &NotchPillView::refresh);
    connect(&m_services.nowPlaying, &NowPlayingService::artworkChanged, this, &NotchPillView::refresh);
    // No key is filtered out: the scratchpad, the message's text and colour and the simulated
    // notch are all read from the defaults again on a refresh. The live mode also decides whether
    // the player is in use.
    connect(&m_services.defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == LiveModeSetting::kKey)
            updateMusicWatch();
        refresh();
    });
}

// Gives back the one use updateMusicWatch may still hold, so retain and release stay paired.
NotchPillView::~NotchPillView()
{
    if (m_watchingMusic)
        m_services.nowPlaying.release();
}

QFont NotchPillView::valueFont()
{
    return UiFont::font(13, QFont::Bold);
}

// Leaves timerSummary unset, as it depends on a time: currentState adds it. scheduleTick can do
// without it, because tickMs reads just the live mode and the end of the flash.
NotchPillLogic::Inputs NotchPillView::inputs() const
{
    NotchPillLogic::Inputs in;
    const LiveActivityCenter& center = m_services.center;
    in.live = LiveModeSetting::read(m_services.defaults);
    // The scratchpad can be long: it is read only where the pill shows it.
    if (in.live == QLatin1String("scratch"))
        in.scratch = m_services.defaults.stringValue(kScratchpad, QString());
    in.banner = center.banner();
    in.bannerIcon = center.bannerIcon();
    in.flashUntil = center.flashUntil();
    in.revenueToday = center.revenueToday();
    in.revenueOutdated = center.revenueOutdated();
    in.liveVisitors = center.liveVisitors();
    in.fullscreenActive = center.fullscreenActive();
    const NowPlayingInfo& info = m_services.nowPlaying.info();
    in.trackPlaying = info.playing && info.available && !info.title.isEmpty();
    return in;
}

NotchPillLogic::State NotchPillView::currentState(const QDateTime& now) const
{
    NotchPillLogic::Inputs in = inputs();
    if (NotchPillLogic::showsTimer(in.live))
        in.timerSummary = m_services.timers.activeSummary(now);
    // Only the clock reads the user's zone, which is slow to look up on every tick.
    const bool clock = in.live == QLatin1String("clock");
    return NotchPillLogic::evaluate(in, now, clock ? platform::Calendar::current() : platform::Calendar());
}

NotchPillLogic::Geometry NotchPillView::targetGeometry(const QDateTime& now) const
{
    return geometryFor(currentState(now));
}

NotchPillLogic::Geometry NotchPillView::geometryFor(const NotchPillLogic::State& state) const
{
    std::optional<double> textWidth;
    if (state.pillText)
        textWidth = UiFont::tabularWidth(valueFont(), *state.pillText);
    return NotchPillLogic::geometry(state, textWidth, m_notchWidth, m_height);
}

bool NotchPillView::isDrawn(const QDateTime& now) const
{
    return drawnFor(currentState(now));
}

bool NotchPillView::drawnFor(const NotchPillLogic::State& state) const
{
    return NotchPillLogic::drawn(m_services.center.panelOpen(), m_services.themes.currentTheme(), m_hasHardwareNotch,
        m_services.defaults.boolValue(kSimulateNotch, true), state.expanded);
}

// Holds at most one use of the player: m_watchingMusic remembers it, so a repeated call with the
// same answer changes nothing. Before the first paint it returns at once; that paint queues a
// call, which then goes by the mode of that moment.
void NotchPillView::updateMusicWatch()
{
    if (!m_painted)
        return;
    const bool watch = NotchPillLogic::watchesMusic(LiveModeSetting::read(m_services.defaults));
    if (watch == m_watchingMusic)
        return;
    m_watchingMusic = watch;
    if (watch)
        m_services.nowPlaying.retain();
    else
        m_services.nowPlaying.release();
}

void NotchPillView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateMusicWatch();
    refresh();
}

// The typeface is set after start-up's first frame: a value shown by then is measured again.
void NotchPillView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refresh();
}

void NotchPillView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // currentFrame is centred in the widget's width, so a resize moves the outline even when the
    // state stays the same.
    emit outlineChanged();
}

NotchPillView::Look NotchPillView::lookAt(const QDateTime& now) const
{
    const NotchPillLogic::State state = currentState(now);
    return { drawnFor(state), state, NotchPillLogic::lit(now, m_services.center.flashUntil()) };
}

QRectF NotchPillView::currentFrame() const
{
    // The tween holds the width of the body and the flares add 6 on each side, so a settled width
    // of 300 gives a frame of 312.
    const double frameWidth = m_width->value() + 2 * kFlare;
    return QRectF((width() - frameWidth) / 2 + m_offset->value(), 0, frameWidth, m_frameHeight->value());
}

QRectF NotchPillView::valueColumn(
    const QRectF& frame, const NotchPillLogic::Geometry& geometry, std::initializer_list<const std::optional<QString>*> texts) const
{
    // The row of columns, centred in the frame, a little above centre on a tall notch.
    const double rowWidth = geometry.left + m_notchWidth + geometry.right;
    // With a 200 wide notch, sides of 39 and 61.5 and a settled frame of 312.5, the row of 300.5
    // starts 6 into the frame and the value 6 + 39 + 200 + 9.5 = 254.5 into it.
    const double x = frame.x() + (frame.width() - rowWidth) / 2 + geometry.left + m_notchWidth + kValueLead;
    // A text wider than its column is shrunk and cut to fit it.
    const double available = geometry.right - kValueLead;
    double drawn = 0;
    // The widest text sets the width, so that a short new value also wipes out a longer old one. A
    // text that is not set adds nothing.
    for (const std::optional<QString>* text : texts)
        if (*text)
            drawn = std::max(drawn, std::min(available, UiFont::tabularWidth(valueFont(), **text)));
    // A pixel more on each side for the glyphs' smoothed edges.
    return QRectF(x - 1, 0, drawn + 2, frame.height());
}

// Call it after present has stored the new look and target, which it compares with the old ones
// passed in. The old texts are put into a copy of the new state, so any other difference, such as
// the icon or the outdated mark, makes the two unequal. A tween still under way or a new target
// size also rules out the small repaint, because the outline moves then.
bool NotchPillView::onlyValueChanged(const Look& before, const NotchPillLogic::Geometry& targetBefore) const
{
    NotchPillLogic::State now = m_look.state;
    now.pillText = before.state.pillText;
    now.restingText = before.state.restingText;
    const bool settled = m_width->value() == m_width->target() && m_offset->value() == m_offset->target()
        && m_frameHeight->value() == m_frameHeight->target();
    return settled && m_target == targetBefore && now == before.state && m_look.drawn == before.drawn
        && m_look.lit == before.lit && m_look.state.content == NotchPillLogic::Content::Resting;
}

// The tick comes when the look may have changed with nothing announcing it; the pill is drawn
// again only when it did.
void NotchPillView::tick()
{
    // One reading of the clock serves both the look and the next wait, so no turn can fall between
    // the two.
    const QDateTime now = platform::Clock::currentTime();
    Look look = lookAt(now);
    // Both branches arm the single-shot timeline again, present through its own call of
    // scheduleTick. Without that the blink and the clock would stand still until some signal came.
    if (look != m_look)
        present(std::move(look), now);
    else
        scheduleTick(now);
}

void NotchPillView::scheduleTick(const QDateTime& now)
{
    const NotchPillLogic::Inputs in = inputs();
    std::optional<qint64> timerChange;
    // While the store's ticker runs, its changed signal brings the tick as the second turns. With
    // the ticker at rest, the timeline has to wait for the summary itself.
    if (NotchPillLogic::showsTimer(in.live) && !m_services.timers.tickerRunning())
        timerChange = m_services.timers.msUntilSummaryChanges(now);
    // Starting a running timer replaces its earlier wait, so one wait at most is pending.
    m_timeline.start(int(NotchPillLogic::tickMs(in, now, timerChange)));
}

// Presents even when the look is equal, unlike tick: a tween's step, a new artwork or a changed
// message text is not part of Look and would be missed by a comparison.
void NotchPillView::refresh()
{
    const QDateTime now = platform::Clock::currentTime();
    present(lookAt(now), now);
}

void NotchPillView::present(Look look, const QDateTime& now)
{
    // The old look and target are set aside before they are replaced: the choice of repaint
    // compares them with the new ones, and the old text's width is needed to clear it.
    const Look before = std::exchange(m_look, std::move(look));
    const NotchPillLogic::Geometry targetBefore = m_target;
    const NotchPillLogic::State& state = m_look.state;
    m_target = geometryFor(state);
    const NotchPillLogic::Geometry& target = m_target;
    // Compared by target, not by value: each tween step runs through here again, and must not ask
    // anew for the animation it belongs to.
    if (m_width->target() != target.width)
        m_width->animateTo(target.width, kEaseMs, Ease::out());
    if (m_offset->target() != target.offsetX)
        m_offset->animateTo(target.offsetX, kEaseMs, Ease::out());
    if (m_frameHeight->target() != target.height)
        m_frameHeight->animateTo(target.height, kEaseMs, Ease::out());
    scheduleTick(now);

    const bool drawn = m_look.drawn;
    // Taken from the tweens' present values, so the children placed below move along with the
    // outline while it changes size.
    const QRectF frame = currentFrame();

    const bool message = drawn && state.content == NotchPillLogic::Content::Message;
    if (message) {
        m_scroller->setText(MessageSettings::text(m_services.defaults));
        m_scroller->setColor(MessageSettings::color(m_services.defaults));
        m_scroller->setAnimation(MessageSettings::animation(m_services.defaults));
        // Kept 14 inside the animated frame on the left and right, so the text does not reach the
        // pill's ends while it is still growing.
        m_scroller->setGeometry(frame.adjusted(kMessagePadding, 0, -kMessagePadding, 0).toRect());
    }
    m_scroller->setVisible(message);

    const bool music = drawn && state.content == NotchPillLogic::Content::Music;
    if (music) {
        const double rowWidth = target.left + m_notchWidth + target.right;
        const double rowX = frame.x() + (frame.width() - rowWidth) / 2;
        const double column = target.left + m_notchWidth;
        const QSizeF bars = m_equalizer->size();
        const double contentHeight = frame.height() - bottomPadding(m_height);
        // Centred in the right column: bars 18 wide in a side of 39 leave 10.5 on either side,
        // before rounding to whole pixels.
        m_equalizer->move(QPointF(rowX + column + (target.right - bars.width()) / 2, (contentHeight - bars.height()) / 2).toPoint());
    }
    m_equalizer->setVisible(music);
    // A running timer's second changes only its digits: the rest of the pill stays as it is, and
    // the digits are drawn at once rather than through a posted update, which would wake the
    // event loop a second time.
    if (onlyValueChanged(before, targetBefore)) {
        repaint(valueColumn(frame, target, { &before.state.pillText, &m_look.state.pillText }).toAlignedRect());
        // The outline has not moved in this case, so outlineChanged is left out.
        return;
    }
    update();
    emit outlineChanged();
}

void NotchPillView::paintEvent(QPaintEvent* event)
{
    if (!m_painted) {
        m_painted = true;
        // Right after this frame is flushed, not before it: reading the player competes with it.
        QTimer::singleShot(0, this, &NotchPillView::updateMusicWatch);
    }
    const QDateTime now = platform::Clock::currentTime();
    const NotchPillLogic::State state = currentState(now);
    if (!drawnFor(state))
        return;
    // The columns use the target sizes while the outline uses the animated ones: during an
    // animation the row already has its final width and is centred in a frame still on its way
    // there.
    const NotchPillLogic::Geometry target = geometryFor(state);
    const QRectF frame = currentFrame();
    const double frameWidth = frame.width();
    const double frameHeight = frame.height();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = NotchPillLogic::lit(now, m_services.center.flashUntil());
    const QColor fill = lit ? AppThemes::accent(m_services.themes.currentTheme()) : QColor(Qt::black);
    const NotchShape shape { 8, kFlare, 0 };
    const QRectF area = event->region().boundingRect();
    // Where the exposed area lies within the shape, as it can when just the digits are repainted,
    // a plain rectangle does the work of the path.
    if (shape.covers(frame, area))
        painter.fillRect(area, fill);
    else
        painter.fillPath(shape.path(frame), fill);

    // The message is drawn by the scroller, a child widget, and an expanded pill without content
    // is just its shape.
    if (state.content != NotchPillLogic::Content::Banner && state.content != NotchPillLogic::Content::Resting
        && state.content != NotchPillLogic::Content::Music)
        return;
    // The row of columns, centred in the frame, a little above centre on a tall notch.
    const double rowWidth = target.left + m_notchWidth + target.right;
    const QRectF row(frame.x() + (frameWidth - rowWidth) / 2, 0, rowWidth, frameHeight - bottomPadding(m_height));
    // This paints the left column alone for music; the equalizer child draws the bars on the
    // right.
    if (state.content == NotchPillLogic::Content::Music)
        paintMusicContent(painter, row);
    else
        paintSideContent(painter, area, row, state, target);
}

void NotchPillView::paintSideContent(QPainter& painter, const QRectF& area, const QRectF& row,
    const NotchPillLogic::State& state, const NotchPillLogic::Geometry& geometry)
{
    const QRectF badge(row.x() + kBadgeLead, row.center().y() - kBadge / 2, kBadge, kBadge);
    // A repaint of the digits alone does not touch the badge, so its circle and icon are not drawn
    // again.
    if (area.intersects(badge)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.2f));
        painter.drawEllipse(badge);
        platform::Icons::paint(painter, QRectF(badge.center() - QPointF(4.5, 4.5), QSizeF(9, 9)), state.icon, Qt::white);
    }

    if (!state.pillText)
        return;
    const QString& text = *state.pillText;
    const QFont font = valueFont();
    const QFontMetricsF metrics(font);
    const double available = geometry.right - kValueLead;
    const double measured = UiFont::tabularWidth(font, text);
    // Too wide: shrink down to 0.7 of the size, then cut with an ellipsis.
    const double scale = measured > available && measured > 0 ? std::max(0.7, available / measured) : 1.0;
    // The room is divided by the scale because the text is laid out before scaling. With 140.5
    // available and 281 measured, 0.5 is raised to 0.7 and the text is cut at about 200.7, which
    // the painter then shrinks to 140.5.
    const QString shown = UiFont::elidedTabular(font, text, available / scale);
    const QPointF origin(row.x() + geometry.left + m_notchWidth + kValueLead, row.center().y());
    painter.save();
    // Moving first and scaling after keeps the origin where it is: the text shrinks towards its
    // left edge and the row's middle line.
    painter.translate(origin);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(Qt::white);
    if (state.outdated)
        painter.setOpacity(OutdatedMark::kOpacity);
    UiFont::drawTabular(painter, QRectF(0, -metrics.height() / 2, available / scale, metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

void NotchPillView::paintMusicContent(QPainter& painter, const QRectF& row)
{
    // The left side stays at its resting width in the music state, so the constant matches the
    // geometry the row was built from.
    const double column = NotchPillLogic::kRestingSide;
    const QRectF art(row.x() + (column - 16) / 2, row.center().y() - 8, 16, 16);
    QPainterPath clip;
    clip.addRoundedRect(art, 5, 5);
    // The restore at the end takes off the rounded clip and the smooth scaling hint together.
    painter.save();
    painter.setClipPath(clip);
    const QImage& artwork = m_services.nowPlaying.artwork();
    if (artwork.isNull()) {
        painter.fillRect(art, QColor::fromRgbF(1, 1, 1, 0.15f));
        platform::Icons::paint(painter, QRectF(art.center() - QPointF(4.5, 4.5), QSizeF(9, 9)), QStringLiteral("music.note"), Qt::white);
    } else {
        // Scaled to fill: the shorter side fits, the rest is cut off by the clip.
        const QSizeF filled = QSizeF(artwork.size()).scaled(art.size(), Qt::KeepAspectRatioByExpanding);
        // A 320 x 180 artwork becomes about 28.4 x 16, centred on the square, with about 6.2 cut
        // off on each side.
        const QRectF target(art.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, artwork);
    }
    painter.restore();
}
