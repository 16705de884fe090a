#pragma once

#include <QString>
#include <optional>

namespace GAReports {

// The analytics property id from the ga_property_id setting: trimmed, every "properties/"
// removed, and accepted only when what is left is a non-empty run of ASCII digits (it goes into
// request paths).
std::optional<QString> propertyID(const QString& text);

} // namespace GAReports
