#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// The first-run page inside the pinned panel: the icon and name, a tagline and "Get Started",
// beside the rising list of what the panel does.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent = nullptr);

    // The features the list shows, in order (symbol, title).
    static QList<QPair<QString, QString>> features();
    // The application's icon: the "AppIcon" resource, else the running program's window icon.
    static QIcon appIcon();

private:
    // Records that onboarding is done, releases the pinned panel and taps once.
    void finish();

    platform::Defaults& m_defaults;
    LiveActivityCenter& m_center;
};
