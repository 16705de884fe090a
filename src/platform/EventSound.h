#pragma once

#include <QString>
#include <memory>

namespace platform {

// Short sounds of the desktop's sound theme, named by freedesktop event id ("complete",
// "message-new-instant"). A sound the theme lacks, or no sound server, plays nothing.
class EventSound {
public:
    virtual ~EventSound() = default;
    virtual void play(const QString& eventId) = 0;

    static std::shared_ptr<EventSound> createDefault();
};

} // namespace platform
