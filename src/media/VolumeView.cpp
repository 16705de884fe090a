#include "media/VolumeView.h"

#include "app/AdaptiveSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "media/SystemLevelLogic.h"
#include "media/SystemLevelNotice.h"
#include "media/SystemVolume.h"
#include "platform/Clock.h"
#include "platform/DistantPast.h"

#include <QStackedLayout>

VolumeView::VolumeView(QWidget* parent)
    : VolumeView(ThemeManager::shared(), parent)
{
}

VolumeView::VolumeView(ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_lastUserChange(platform::distantPast())
{
    const auto initial = SystemVolume::get();
    m_volume = initial.value_or(0.5) * 100;
    m_available = initial.has_value();

    m_card = new SliderCard(themes, "Sound", iconFor(m_volume), this);
    m_card->slider()->setRange(0, 100);
    m_card->slider()->setValue(m_volume);
    connect(m_card->slider(), &AdaptiveSlider::valueEdited, this, &VolumeView::setVolume);
    m_notice = makeSystemLevelNotice(themes, "speaker.slash.fill", kNotice, this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_card);
    m_stack->addWidget(m_notice);
    m_stack->setCurrentWidget(m_available ? static_cast<QWidget*>(m_card) : m_notice);

    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &VolumeView::sync);
}

QString VolumeView::iconFor(double percent)
{
    return percent < 1 ? "speaker.slash.fill" : "speaker.wave.3.fill";
}

void VolumeView::setVolume(double percent)
{
    if (percent == m_volume)
        return;
    m_volume = percent;
    m_card->slider()->setValue(percent);
    m_card->slider()->setIcon(iconFor(percent));
    if (!m_onScreen || !SystemLevelLogic::isUserChange(percent, SystemVolume::get()))
        return;
    m_lastUserChange = platform::Clock::currentTime();
    SystemVolume::set(percent / 100);
}

void VolumeView::sync()
{
    const auto system = SystemVolume::get();
    setAvailable(system.has_value());
    if (const auto moved
        = SystemLevelLogic::syncedPercent(m_volume, system, m_lastUserChange, platform::Clock::currentTime()))
        setVolume(*moved);
}

void VolumeView::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    m_stack->setCurrentWidget(available ? static_cast<QWidget*>(m_card) : m_notice);
}

void VolumeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_onScreen = true;
    m_poll.start();
    sync();
}

void VolumeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_poll.stop();
}
