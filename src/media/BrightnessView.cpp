#include "media/BrightnessView.h"

#include "app/AdaptiveSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "media/SystemBrightness.h"
#include "media/SystemLevelLogic.h"
#include "media/SystemLevelNotice.h"
#include "platform/Clock.h"
#include "platform/DistantPast.h"

#include <QStackedLayout>

BrightnessView::BrightnessView(QWidget* parent)
    : BrightnessView(ThemeManager::shared(), parent)
{
}

BrightnessView::BrightnessView(ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_lastUserChange(platform::distantPast())
{
    const auto initial = SystemBrightness::get();
    m_brightness = initial.value_or(0.5) * 100;
    m_available = initial.has_value();

    m_card = new SliderCard(themes, "Display", "sun.max.fill", this);
    m_card->slider()->setRange(0, 100);
    m_card->slider()->setValue(m_brightness);
    connect(m_card->slider(), &AdaptiveSlider::valueEdited, this, &BrightnessView::setBrightness);
    m_notice = makeSystemLevelNotice(themes, "sun.max.fill", kNotice, this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_card);
    m_stack->addWidget(m_notice);
    m_stack->setCurrentWidget(m_available ? static_cast<QWidget*>(m_card) : m_notice);

    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &BrightnessView::sync);
}

void BrightnessView::setBrightness(double percent)
{
    if (percent == m_brightness)
        return;
    m_brightness = percent;
    m_card->slider()->setValue(percent);
    if (!m_onScreen || !SystemLevelLogic::isUserChange(percent, SystemBrightness::get()))
        return;
    m_lastUserChange = platform::Clock::currentTime();
    SystemBrightness::set(percent / 100);
}

void BrightnessView::sync()
{
    setAvailable(SystemBrightness::get().has_value());
    if (!m_available)
        return;
    if (const auto moved = SystemLevelLogic::syncedPercent(
            m_brightness, SystemBrightness::get(), m_lastUserChange, platform::Clock::currentTime()))
        setBrightness(*moved);
}

void BrightnessView::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    m_stack->setCurrentWidget(available ? static_cast<QWidget*>(m_card) : m_notice);
}

void BrightnessView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_onScreen = true;
    m_poll.start();
    sync();
}

void BrightnessView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_poll.stop();
}
