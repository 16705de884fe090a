#pragma once

#include "platform/EventSound.h"

#include <QStringList>

namespace testing::orvinta {

// Remembers the event sounds it is asked to play and plays none.
class FakeEventSound : public platform::EventSound {
public:
    void play(const QString& eventId) override { played << eventId; }

    QStringList played;
};

} // namespace testing::orvinta
