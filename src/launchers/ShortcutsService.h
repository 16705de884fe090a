#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Lists and runs the user's shortcuts through the orvinta-shortcuts helper, off the main thread;
// one listing and one run at a time (a listing and a run may overlap). State changes are
// published on the main thread. Quitting never waits for a run: its helper ends with the program.
class ShortcutsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kListTimeLimitMs = 10 * 1000;
    static constexpr int kRunTimeLimitMs = 10 * 60 * 1000;

    explicit ShortcutsService(QString helper, QObject* parent = nullptr);

    // The helper beside the program; created on first use, never destroyed.
    static ShortcutsService& shared();
    static QString installedHelper();
    // The scripts folder the helper reads, as the user would type it ("~/…" under the home).
    static QString folderText();

    const QStringList& names() const { return m_names; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& running() const { return m_running; }
    const QString& status() const { return m_status; }
    const QString& helper() const { return m_helper; }

    // Starts a listing unless one is in progress; a missing helper only sets the status.
    void load();
    // Runs one shortcut unless one is running.
    void run(const QString& name);

    // Tests shorten the limits.
    void setTimeLimits(int listMs, int runMs);

signals:
    void changed();

private:
    QString m_helper;
    QStringList m_names;
    bool m_loading = false;
    std::optional<QString> m_running;
    QString m_status;
    int m_listLimitMs = kListTimeLimitMs;
    int m_runLimitMs = kRunTimeLimitMs;
};
