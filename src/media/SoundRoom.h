#pragma once

#include <QString>

// One ambient sound the mixer offers: its id (the loop is "room_" + id), name and symbol.
struct SoundRoom {
    QString id;
    QString name;
    QString icon;

    bool operator==(const SoundRoom&) const = default;
};
