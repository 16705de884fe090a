#pragma once

#include <QSet>
#include <QString>

// The text form of the user's list of applications whose copies are not recorded
// (clip_ignored_apps): application ids joined by commas.
namespace ClipboardRules {

// The ids in raw: pieces between commas, trimmed of spaces and tabs, empty ones dropped.
QSet<QString> parse(const QString& raw);
// The ids sorted by code point and joined by bare commas.
QString serialize(const QSet<QString>& ids);
// raw with id removed when it is there and added when it is not, in normal form.
QString toggled(const QString& id, const QString& raw);

} // namespace ClipboardRules
