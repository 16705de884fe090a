/*
 * Builds simple settings and first-run pages and the calls that open and leave the settings. The
 * pages keep no state: their buttons write to the LiveActivityCenter and Defaults passed in. Both
 * are captured by reference, so they must outlive the views.
 */
#include "shell/PanelPlaceholders.h"

#include "app/Haptics.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* action(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    QFont f = button->font();
    f.setWeight(QFont::DemiBold);
    button->setFont(f);
    return button;
}

} // namespace

namespace PanelSettings {

void show(LiveActivityCenter& center)
{
    // Set before the request is posted, so an observer that opens the panel already finds the
    // settings chosen. OverlayManagerPlaceholder ignores the request if its panel is open; the
    // flag alone then makes the change.
    center.setSettingsOpen(true);
    platform::NotificationHub::shared().post("OrvintaOpenPanel");
}

void back(LiveActivityCenter& center)
{
    // Clears only the settings flag; the panel's open state is not touched here.
    center.setSettingsOpen(false);
}

} // namespace PanelSettings

SettingsPlaceholderView::SettingsPlaceholderView(LiveActivityCenter& center, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 60, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(heading("Settings", this));
    auto* done = action("Done", this);
    done->setObjectName("settingsDone");
    layout->addWidget(done, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(done, &QPushButton::clicked, this, [&center] { PanelSettings::back(center); });
}

OnboardingPlaceholderView::OnboardingPlaceholderView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(heading("Welcome to Orvinta", this));
    auto* start = action("Get Started", this);
    start->setObjectName("onboardingFinish");
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(start, &QPushButton::clicked, this, [&defaults, &center] {
        // The finished state is recorded before the pin is released, so code reacting to the
        // unpinning already finds onboarding done. Unpinning does not itself ask for the panel to
        // close.
        defaults.setBool("onboarding_done", true);
        center.setPinned(false);
        Haptics::tap(platform::HapticPattern::Generic);
    });
}
