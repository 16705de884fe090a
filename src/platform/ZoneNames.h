#pragma once

#include <QStringView>
#include <QTimeZone>
#include <optional>

namespace platform::ZoneNames {

// The system zone a name read from outside (a calendar's TZID) stands for: one of the system's
// zone ids, or a Windows zone name as Outlook and Exchange write them. Every such name becomes a
// QTimeZone here and nowhere else: QTimeZone and libical open a zone's file by its name, so an
// unknown name is never handed to them.
std::optional<QTimeZone> zone(QStringView name);

} // namespace platform::ZoneNames
