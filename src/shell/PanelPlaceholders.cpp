#include "shell/PanelPlaceholders.h"

#include "app/Haptics.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"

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
        defaults.setBool("onboarding_done", true);
        center.setPinned(false);
        Haptics::tap(platform::HapticPattern::Generic);
    });
}
