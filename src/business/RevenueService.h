#pragma once

#include <QObject>

// Store revenue. Its refreshing belongs to the business feature; until that is built, starting it
// does nothing.
class RevenueService : public QObject {
    Q_OBJECT
public:
    static RevenueService& shared();

    // Starts the periodic refresh; does nothing when it already runs.
    void start();
};
