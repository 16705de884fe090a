#pragma once

#include "platform/KeyboardLayout.h"

#include <QMap>

namespace testing::orvinta {

// A layout that types exactly the characters listed in keys.
class FakeKeyboardLayout : public platform::KeyboardLayout {
public:
    std::optional<QString> baseCharacter(quint32 keyCode) const override
    {
        if (!keys.contains(keyCode))
            return std::nullopt;
        return keys.value(keyCode);
    }

    QMap<quint32, QString> keys;
};

} // namespace testing::orvinta
