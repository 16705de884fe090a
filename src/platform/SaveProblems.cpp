/*
 * Reports trouble with saving and reading files as lines on standard error and, for failed writes
 * and files not properly read, also as a notice signal. Sets of paths under one mutex hold back
 * repeats: a path stays in m_failing until a write succeeds and in m_unread until readAgain, after
 * which new trouble is reported afresh. Nothing here takes a path out of m_lost, so that loss is
 * told once per path. The mutex is released before anything is printed or signalled.
 */
#include "platform/SaveProblems.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace platform {

namespace {

void printLine(const QString& line)
{
    // The whole line goes out in one call, so that lines from several threads do not mix.
    std::fprintf(stderr, "Orvinta: %s\n", qUtf8Printable(line));
}

QString folderOf(const QString& path)
{
    return SaveProblems::displayPath(QFileInfo(path).absolutePath());
}

} // namespace

SaveProblems::SaveProblems()
{
    // The first report may come from a writer thread; notices belong to the main thread.
    if (auto* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

SaveProblems& SaveProblems::shared()
{
    // Never deleted, so that a report made while statics are being destroyed still finds it.
    static auto* problems = new SaveProblems();
    return *problems;
}

void SaveProblems::writeFailed(const QString& what, const QString& path, const QString& reason)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failing.contains(path))
            return;
        m_failing.insert(path);
    }
    printLine(QStringLiteral("%1 cannot be saved to %2 (%3); keeping the changes and trying again")
                  .arg(what, path, reason));
    tell(QStringLiteral("%1 can't be saved").arg(what), QStringLiteral("in %1").arg(folderOf(path)));
}

void SaveProblems::writeSucceeded(const QString& path)
{
    bool recovered;
    {
        std::lock_guard lock(m_mutex);
        // True only when the path had failed before; an ordinary save prints nothing.
        recovered = m_failing.remove(path);
    }
    if (recovered)
        printLine(QStringLiteral("saved %1 again").arg(path));
}

void SaveProblems::movedAside(const QString& what, const QString& path, const QString& keptAt)
{
    printLine(QStringLiteral("%1 in %2 could not be read; the file was kept as %3").arg(what, path, keptAt));
    tell(QStringLiteral("%1 can't be read").arg(what), QStringLiteral("kept in %1").arg(folderOf(keptAt)));
}

void SaveProblems::changesLost(const QString& what, const QString& path)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_lost.contains(path))
            return;
        m_lost.insert(path);
    }
    printLine(QStringLiteral("%1 could not be saved to %2; the latest changes are lost").arg(what, path));
}

void SaveProblems::notSavedBeforeTheEnd(const QString& what)
{
    // Repeats are not held back here: QuitSaves names each of its saves once, by id.
    printLine(QStringLiteral("%1 could not be saved before the program ended; it is lost").arg(what));
}

void SaveProblems::skipped(const QString& what, const QString& path, const QString& why)
{
    leftUnread(path, QStringLiteral("%1 %2 was skipped: %3").arg(what, path, why), QStringLiteral("%1 skipped").arg(what), why);
}

void SaveProblems::readInPart(const QString& what, const QString& path, const QString& why)
{
    leftUnread(path, QStringLiteral("%1 %2 was read in part: %3").arg(what, path, why),
        QStringLiteral("%1 read in part").arg(what), why);
}

// skipped and readInPart share one set, so a file reported by one is not reported by the other
// until readAgain clears it.
void SaveProblems::leftUnread(const QString& path, const QString& line, const QString& headline, const QString& why)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_unread.contains(path))
            return;
        m_unread.insert(path);
    }
    printLine(line);
    tell(headline, QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why));
}

void SaveProblems::readAgain(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_unread.remove(path);
}

QString SaveProblems::displayPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps a neighbour out: with the home /home/u, /home/u/notes becomes ~/notes while
    // /home/user2 stays whole.
    if (path.startsWith(home + '/'))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

void SaveProblems::tell(const QString& headline, const QString& place)
{
    if (!QCoreApplication::instance())
        return;
    // Queued, so the signal is emitted from the event loop of this object's thread and not inside
    // the caller. The texts are captured by value because the caller's strings may be gone by
    // then.
    QMetaObject::invokeMethod(this, [this, headline, place] { emit notice(headline, place); }, Qt::QueuedConnection);
}

} // namespace platform
