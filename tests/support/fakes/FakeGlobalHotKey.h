#pragma once

#include "platform/GlobalHotKey.h"

#include <QList>
#include <QMap>
#include <utility>

namespace testing::orvinta {

// Records grabs; a combination listed in taken cannot be had, as when another program holds it.
class FakeGlobalHotKey : public platform::GlobalHotKey {
public:
    std::optional<quint32> registerHotKey(quint32 keyCode, quint32 modifiers) override
    {
        attempts.append({ keyCode, modifiers });
        if (taken.contains({ keyCode, modifiers }))
            return std::nullopt;
        const quint32 ref = nextRef++;
        active.insert(ref, { keyCode, modifiers });
        return ref;
    }
    void unregisterHotKey(quint32 ref) override { active.remove(ref); }

    // Presses the active combination, as the desktop would deliver it.
    void press()
    {
        if (!active.isEmpty())
            emit pressed(active.firstKey());
    }

    QList<std::pair<quint32, quint32>> attempts;
    QList<std::pair<quint32, quint32>> taken;
    QMap<quint32, std::pair<quint32, quint32>> active;
    quint32 nextRef = 1;
};

} // namespace testing::orvinta
