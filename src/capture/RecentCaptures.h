#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Rules of the recent-captures list and of its age texts. Pure functions.
namespace RecentCaptures {

// path first, then the entries of list that differ from it in their order, at most limit.
QStringList adding(const QString& path, const QStringList& list, int limit);
// "Just now", "5 min ago", "2 h ago", "3 d ago": how long before now date was.
QString age(const QDateTime& date, const QDateTime& now);

} // namespace RecentCaptures
