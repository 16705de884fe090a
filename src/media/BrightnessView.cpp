#include "media/BrightnessView.h"

#include "app/AdaptiveSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "media/SystemBrightness.h"
#include "media/SystemLevelLogic.h"
#include "platform/Clock.h"
#include "platform/DistantPast.h"
#include "platform/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

namespace {

TileStyle* makeNotice(ThemeManager& themes, QWidget* parent)
{
    auto* tile = new TileStyle(themes, 0.1, 8, parent);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    QColor ink(Qt::white);
    ink.setAlphaF(0.55f);
    auto* icon = new QLabel;
    icon->setPixmap(platform::Icons::pixmap("sun.max.fill", 14, ink, parent->devicePixelRatioF()));
    auto* text = new QLabel(BrightnessView::kNotice);
    QFont caption;
    caption.setPixelSize(12);
    text->setFont(caption);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ink);
    text->setPalette(palette);
    text->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    tile->setContent(content);
    return tile;
}

} // namespace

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
    m_notice = makeNotice(themes, this);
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
