#include "settings/GeneralSettings.h"

#include "app/LaunchAtLoginToggle.h"
#include "app/ShortcutRow.h"
#include "platform/Defaults.h"
#include "settings/SettingRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kOpenOnClick = QStringLiteral("open_on_click");
const QString kOpenDelay = QStringLiteral("open_delay");
const QString kHideFullscreen = QStringLiteral("hide_fullscreen");
const QString kHaptics = QStringLiteral("haptics_enabled");

} // namespace

QString GeneralSettings::delayText(double seconds)
{
    // QString::asprintf ignores the locale, so the point stays a point.
    return QString::asprintf("%.2fs", seconds);
}

GeneralSettings::GeneralSettings(platform::Defaults& defaults, QWidget* parent)
    : SettingsForm::Page(parent)
    , m_defaults(defaults)
{
    QVBoxLayout* behaviour = addSection(tr("Behaviour"));

    m_open = SettingsForm::picker(120, { tr("On hover"), tr("On click") }, this);
    m_open->setCurrentIndex(defaults.boolValue(kOpenOnClick, false) ? 1 : 0);
    connect(m_open, &QComboBox::activated, this, [this](int index) { m_defaults.setBool(kOpenOnClick, index == 1); });
    behaviour->addWidget(new SettingRow(tr("Open notch"),
        tr("Open when the pointer rests on the notch, or only when you click it."), m_open, this));

    auto* delay = new QWidget(this);
    auto* delayRow = new QHBoxLayout(delay);
    delayRow->setContentsMargins(0, 0, 0, 0);
    m_delay = new QSlider(Qt::Horizontal, delay);
    m_delay->setRange(0, kSliderSteps);
    m_delay->setFixedWidth(130);
    m_delay->setCursor(Qt::PointingHandCursor);
    m_delayText = new QLabel(delay);
    m_delayText->setFixedWidth(46);
    m_delayText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(m_delayText);
    const double stored = std::clamp(defaults.doubleValue(kOpenDelay, 0.1), 0.0, 1.0);
    m_delay->setValue(int(std::lround(stored * kSliderSteps)));
    m_delayText->setText(delayText(stored));
    connect(m_delay, &QSlider::valueChanged, this, [this](int value) {
        const double seconds = double(value) / kSliderSteps;
        m_defaults.setDouble(kOpenDelay, seconds);
        m_delayText->setText(delayText(seconds));
    });
    behaviour->addWidget(new SettingRow(tr("Hover delay"), tr("How long the pointer rests on the notch before it opens."), delay, this));

    auto* shortcut = new ShortcutRow(false, this);
    shortcut->setFixedWidth(240);
    behaviour->addWidget(new SettingRow(tr("Keyboard shortcut"), tr("Open or close the notch from anywhere."), shortcut, this));

    m_fullscreen = SettingsForm::toggle(this);
    m_fullscreen->setChecked(defaults.boolValue(kHideFullscreen, true));
    connect(m_fullscreen, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setBool(kHideFullscreen, on); });
    behaviour->addWidget(new SettingRow(tr("Hide in full screen"),
        tr("Stay out of the way of full-screen apps and videos: the notch doesn't open on hover or show "
           "what's playing. The shortcut still opens it."),
        m_fullscreen, this));

    m_haptics = SettingsForm::toggle(this);
    m_haptics->setChecked(defaults.boolValue(kHaptics, true));
    connect(m_haptics, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setBool(kHaptics, on); });
    // Linux offers no trackpad haptics, so the detail does not promise a tap.
    behaviour->addWidget(new SettingRow(tr("Haptic feedback"),
        tr("Feel a tap when the notch opens. Linux offers no trackpad haptics, so nothing plays for now."),
        m_haptics, this));

    QVBoxLayout* system = addSection(tr("System"));
    auto* login = new LaunchAtLoginToggle(this);
    // The row names the switch; the toggle's own label would repeat it.
    if (auto* box = login->findChild<QCheckBox*>())
        box->setText(QString());
    system->addWidget(new SettingRow(tr("Open at login"), tr("Start Orvinta when you log in."), login, this));
    finish();
}
