#pragma once

#include <QObject>

// Website analytics from DataFast. Its refreshing belongs to the business feature; until that is built, starting it
// does nothing.
class AnalyticsService : public QObject {
    Q_OBJECT
public:
    static AnalyticsService& shared();

    // Starts the periodic refresh; does nothing when it already runs.
    void start();
};
