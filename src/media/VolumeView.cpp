#include "media/VolumeView.h"

#include "app/AdaptiveSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "media/SystemLevelLogic.h"
#include "media/SystemVolume.h"
#include "platform/Clock.h"
#include "platform/DistantPast.h"

#include <QVBoxLayout>

VolumeView::VolumeView(QWidget* parent)
    : VolumeView(ThemeManager::shared(), parent)
{
}

VolumeView::VolumeView(ThemeManager& themes, QWidget* parent)
    : QWidget(parent)
    , m_volume(SystemVolume::get().value_or(0.5) * 100)
    , m_lastUserChange(platform::distantPast())
{
    m_card = new SliderCard(themes, "Sound", iconFor(m_volume), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_card->slider()->setRange(0, 100);
    m_card->slider()->setValue(m_volume);
    connect(m_card->slider(), &AdaptiveSlider::valueEdited, this, &VolumeView::setVolume);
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
    if (const auto moved = SystemLevelLogic::syncedPercent(
            m_volume, SystemVolume::get(), m_lastUserChange, platform::Clock::currentTime()))
        setVolume(*moved);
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
