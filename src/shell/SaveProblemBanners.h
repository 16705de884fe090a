#pragma once

#include <QObject>
#include <QString>
#include <deque>

class LiveActivityCenter;

namespace platform {
class SaveProblems;
}

// Shows what the platform reports about files it cannot save or read in the pill's banner: what
// happened, then where, one report after the other so that none hides another.
class SaveProblemBanners : public QObject {
    Q_OBJECT
public:
    // Each part stays seconds on screen.
    SaveProblemBanners(platform::SaveProblems& problems, LiveActivityCenter& center, double seconds,
        QObject* parent = nullptr);

private:
    void showNext();

    LiveActivityCenter& m_center;
    double m_seconds;
    std::deque<QString> m_queued;
    bool m_showing = false;
};
