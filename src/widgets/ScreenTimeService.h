#pragma once

#include <QObject>

// Screen-time sampling. Its sampling belongs to the widgets feature; until that is built,
// starting it does nothing.
class ScreenTimeService : public QObject {
    Q_OBJECT
public:
    static ScreenTimeService& shared();

    // Starts sampling; does nothing when it already runs.
    void start();
};
