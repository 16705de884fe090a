#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <mutex>

namespace platform {

// Where the files that keep the user's data report what went wrong with them, so the user hears of
// it: a file that cannot be written (once, until a write to it succeeds again), an unreadable file
// moved aside (where it was kept), a file of theirs left unread or read in part (once, until it
// is read again), and changes lost for good (at quit). Each report is one line on standard error
// at once and, but for lost changes, a notice for the shell to show.
class SaveProblems : public QObject {
    Q_OBJECT
public:
    SaveProblems();
    static SaveProblems& shared();

    // All may be called from any thread. what names the content for the user ("Settings", a store).
    void writeFailed(const QString& what, const QString& path, const QString& reason);
    void writeSucceeded(const QString& path);
    void movedAside(const QString& what, const QString& path, const QString& keptAt);
    void changesLost(const QString& what, const QString& path);
    // A save outside the stores the program could not finish as it ended; what says what it was
    // ("the new reminder “Buy milk”").
    void notSavedBeforeTheEnd(const QString& what);
    // why says what made us leave the file, or the part of it, unread ("over 16 MB").
    void skipped(const QString& what, const QString& path, const QString& why);
    void readInPart(const QString& what, const QString& path, const QString& why);
    // The file was read again: a new reason to skip it is told again.
    void readAgain(const QString& path);

    // A path as the user is shown it: the home folder as "~".
    static QString displayPath(const QString& path);

signals:
    // A notice in two short parts: what happened, then where. Emitted on the main thread at a
    // later turn of its event loop, so a listener connected before the loop runs also hears of
    // problems met while starting.
    void notice(const QString& headline, const QString& place);

private:
    void tell(const QString& headline, const QString& place);
    void leftUnread(const QString& path, const QString& line, const QString& headline, const QString& why);

    std::mutex m_mutex;
    QSet<QString> m_failing;
    QSet<QString> m_lost;
    QSet<QString> m_unread;
};

} // namespace platform
