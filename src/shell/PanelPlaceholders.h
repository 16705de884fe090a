#pragma once

#include <QWidget>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// Holds the place of the first-run page: a welcome and the finishing step, which records that
// onboarding is done and releases the panel pinned open for it.
class OnboardingPlaceholderView : public QWidget {
    Q_OBJECT
public:
    OnboardingPlaceholderView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent = nullptr);
};
