#pragma once

#include <QObject>

// The program's self-updater. No update source is configured yet, so it never offers a check.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    static AppUpdater& shared();

    bool canCheck() const { return false; }
    void checkForUpdates();

signals:
    void canCheckChanged(bool canCheck);
};
