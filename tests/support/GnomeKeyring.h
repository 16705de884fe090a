#pragma once

#include "support/DBusSession.h"

#include <QProcess>

namespace testing::orvinta {

// A real keyring: gnome-keyring's secrets component on a private bus, its login keyring created
// and unlocked with a password given on its standard input.
class GnomeKeyring {
public:
    explicit GnomeKeyring(DBusSession& bus);
    ~GnomeKeyring();
    GnomeKeyring(const GnomeKeyring&) = delete;
    GnomeKeyring& operator=(const GnomeKeyring&) = delete;

    bool isRunning() const { return m_running; }
    qint64 processId() const { return m_daemon.processId(); }

private:
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace testing::orvinta
