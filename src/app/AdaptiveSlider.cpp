#include "app/AdaptiveSlider.h"

#include "app/PillSlider.h"
#include "app/ThemeManager.h"
#include "platform/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <cmath>

namespace {

// The plain slider works in integer steps; this many steps span the range.
constexpr int kSteps = 1000;

} // namespace

AdaptiveSlider::AdaptiveSlider(const QString& icon, QWidget* parent)
    : AdaptiveSlider(ThemeManager::shared(), icon, parent)
{
}

AdaptiveSlider::AdaptiveSlider(ThemeManager& themes, const QString& icon, QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_icon(icon)
    , m_stack(new QStackedLayout(this))
    , m_pill(new PillSlider(icon))
    , m_plainRow(new QWidget)
    , m_plainIcon(new QLabel)
    , m_plain(new QSlider(Qt::Horizontal))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout(m_plainRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_plainIcon->setPixmap(platform::Icons::pixmap(icon, 16, Qt::white, devicePixelRatioF()));
    row->addWidget(m_plainIcon, 0, Qt::AlignVCenter);
    m_plain->setRange(0, kSteps);
    row->addWidget(m_plain, 1, Qt::AlignVCenter);

    m_stack->addWidget(m_pill);
    m_stack->addWidget(m_plainRow);

    connect(m_pill, &PillSlider::valueEdited, this, [this](double v) {
        m_value = v;
        syncPlain();
        emit valueEdited(v);
    });
    connect(m_pill, &PillSlider::editingFinished, this, &AdaptiveSlider::editingFinished);
    connect(m_plain, &QSlider::valueChanged, this, [this](int step) {
        m_value = m_lower + double(step) / kSteps * (m_upper - m_lower);
        m_pill->setValue(m_value);
        emit valueEdited(m_value);
    });
    connect(m_plain, &QSlider::sliderReleased, this, &AdaptiveSlider::editingFinished);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, &AdaptiveSlider::applyTheme);
    applyTheme(m_themes.currentTheme());
}

bool AdaptiveSlider::showsPill() const
{
    return m_stack->currentWidget() == m_pill;
}

void AdaptiveSlider::setValue(double value)
{
    m_value = value;
    m_pill->setValue(value);
    syncPlain();
}

void AdaptiveSlider::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    m_pill->setIcon(icon);
    m_plainIcon->setPixmap(platform::Icons::pixmap(icon, 16, Qt::white, devicePixelRatioF()));
}

void AdaptiveSlider::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    m_pill->setRange(lower, upper);
    syncPlain();
}

void AdaptiveSlider::applyTheme(AppTheme theme)
{
    m_stack->setCurrentWidget(theme == AppTheme::Glass ? static_cast<QWidget*>(m_pill) : m_plainRow);
}

void AdaptiveSlider::syncPlain()
{
    const double f = std::clamp(PillSlider::fraction(m_value, m_lower, m_upper), 0.0, 1.0);
    const QSignalBlocker block(m_plain);
    m_plain->setValue(int(std::lround(f * kSteps)));
}
