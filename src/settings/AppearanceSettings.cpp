#include "settings/AppearanceSettings.h"

#include "app/ThemeManager.h"
#include "platform/Defaults.h"
#include "app/SegmentedControl.h"
#include "settings/SettingRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kLive = QStringLiteral("live_activity");
const QString kSimulate = QStringLiteral("simulate_notch");

} // namespace

QString AppearanceSettings::description(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Minimal:
        return tr("Black and white. Nothing competes with the reading.");
    case AppTheme::Playful:
        return tr("Warm colour and a little bounce.");
    case AppTheme::Neon:
        return tr("Glowing accents on glass.");
    case AppTheme::Glass:
        return tr("Liquid glass: translucent, floating over your wallpaper.");
    }
    return QString();
}

QStringList AppearanceSettings::modeTitles()
{
    return { tr("Automatic"), tr("Message"), tr("Revenue"), tr("Music"), tr("Visitors"), tr("Timer"), tr("Scratchpad"), tr("Clock") };
}

QStringList AppearanceSettings::modeValues()
{
    return { "none", "message", "revenue", "music", "visitors", "timer", "scratch", "clock" };
}

AppearanceSettings::AppearanceSettings(ThemeManager& themes, platform::Defaults& defaults, QWidget* parent)
    : SettingsForm::Page(parent)
    , m_defaults(defaults)
{
    QVBoxLayout* theme = addSection(tr("Theme"));
    QStringList titles;
    for (AppTheme t : AppThemes::allCases())
        titles << AppThemes::title(t);
    m_themes = new SegmentedControl(titles, this);
    auto* title = new QLabel(tr("Panel theme"), this);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(title);
    pickerRow->addSpacing(12);
    pickerRow->addWidget(m_themes, 1);
    theme->addLayout(pickerRow);
    m_description = SettingsForm::caption(QString(), this);
    theme->addWidget(m_description);
    connect(m_themes, &SegmentedControl::activated, this, [&themes](int index) {
        themes.setCurrentTheme(AppThemes::allCases().value(index, AppTheme::Minimal));
    });
    connect(&themes, &ThemeManager::currentThemeChanged, this, &AppearanceSettings::refreshTheme);
    refreshTheme(themes.currentTheme());

    QVBoxLayout* notch = addSection(tr("Collapsed notch"));
    m_show = SettingsForm::picker(150, modeTitles(), this);
    // A stored mode that is none of these shows no choice until the user picks one.
    m_show->setCurrentIndex(int(modeValues().indexOf(defaults.stringValue(kLive, QStringLiteral("none")))));
    connect(m_show, &QComboBox::activated, this, [this](int index) { m_defaults.setString(kLive, modeValues().value(index)); });
    notch->addWidget(new SettingRow(tr("Show"),
        tr("Automatic shows a running timer, or the cover and equalizer while music plays."), m_show, this));

    m_simulate = SettingsForm::toggle(this);
    m_simulate->setChecked(defaults.boolValue(kSimulate, true));
    connect(m_simulate, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setBool(kSimulate, on); });
    notch->addWidget(new SettingRow(tr("Simulated notch"), tr("Draw a notch on displays that don't have one."), m_simulate, this));
    finish();
}

void AppearanceSettings::refreshTheme(AppTheme theme)
{
    m_themes->setCurrentIndex(int(AppThemes::allCases().indexOf(theme)));
    m_description->setText(description(theme));
}
