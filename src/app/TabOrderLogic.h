#pragma once

#include <QString>
#include <QStringList>

namespace TabOrderLogic {

// The ids of a comma list: empty pieces dropped, blanks (not line breaks) trimmed, repeats dropped.
QStringList parse(const QString& text);
// The saved ids that name default tabs, in saved order, then the other defaults in default order.
QStringList ordered(const QStringList& defaults, const QString& saved);

} // namespace TabOrderLogic
