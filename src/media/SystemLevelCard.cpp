/*
 * Keeps a slider and a system level in step through the callbacks in Level. The timer calls sync,
 * and the answer goes to apply, which records the level, picks slider or notice and may move the
 * slider. User edits and polled values both end in setPercent, which writes only a value that
 * differs from the recorded level.
 */
#include "media/SystemLevelCard.h"

#include "app/AdaptiveSlider.h"
#include "app/SliderCard.h"
#include "app/TileStyle.h"
#include "media/SystemLevelLogic.h"
#include "media/SystemLevelNotice.h"
#include "platform/Clock.h"
#include "platform/DistantPast.h"

#include <QStackedLayout>

namespace {

double startingPercent(const SystemLevelCard::Level& level)
{
    const std::optional<double> known = level.lastKnown ? level.lastKnown() : std::nullopt;
    return known ? SystemLevelLogic::clamp(*known) * 100 : 50;
}

} // namespace

// The starting percent is read from m_level after the parameter was moved into it, so m_level must
// stay declared before m_percent.
SystemLevelCard::SystemLevelCard(ThemeManager& themes, Level level, const QString& title,
    const QString& noticeSymbol, const QString& noticeText, QWidget* parent)
    : QWidget(parent)
    , m_level(std::move(level))
    , m_stack(new QStackedLayout(this))
    , m_percent(startingPercent(m_level))
    , m_available(true)
    , m_lastUserChange(platform::distantPast())
{

    m_card = new SliderCard(themes, title, m_level.icon(m_percent), this);
    m_card->slider()->setRange(0, 100);
    m_card->slider()->setValue(m_percent);
    connect(m_card->slider(), &AdaptiveSlider::valueEdited, this, &SystemLevelCard::setPercent);
    m_notice = makeSystemLevelNotice(themes, noticeSymbol, noticeText, this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_card);
    m_stack->addWidget(m_notice);
    m_stack->setCurrentWidget(m_available ? static_cast<QWidget*>(m_card) : m_notice);

    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &SystemLevelCard::sync);
    sync();
}

void SystemLevelCard::setPercent(double percent)
{
    if (percent == m_percent)
        return;
    m_percent = percent;
    m_card->slider()->setValue(percent);
    m_card->slider()->setIcon(m_level.icon(percent));
    if (!m_onScreen || !SystemLevelLogic::isUserChange(percent, m_system))
        return;
    m_lastUserChange = platform::Clock::currentTime();
    m_level.write(percent / 100);
}

void SystemLevelCard::sync()
{
    if (m_asking)
        return;
    // Set before the call because the answer may come at once, inside read.
    m_asking = true;
    m_level.read(this, [this](std::optional<double> system) {
        m_asking = false;
        apply(system);
    });
}

void SystemLevelCard::apply(std::optional<double> system)
{
    // Must come before setPercent: with the slider at 40 and an answer of 0.55, the slider moves
    // to 55, which matches m_system and so is not written back.
    m_system = system;
    setAvailable(system.has_value());
    if (const auto moved
        = SystemLevelLogic::syncedPercent(m_percent, system, m_lastUserChange, platform::Clock::currentTime()))
        setPercent(*moved);
}

void SystemLevelCard::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    m_stack->setCurrentWidget(available ? static_cast<QWidget*>(m_card) : m_notice);
}

void SystemLevelCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_onScreen = true;
    m_poll.start();
    sync();
}

void SystemLevelCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_poll.stop();
}
