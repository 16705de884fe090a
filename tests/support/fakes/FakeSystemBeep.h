/*
 * Counts the beeps asked for, without making a sound.
 */
#pragma once

#include "platform/SystemBeep.h"

namespace testing::orvinta {

class FakeSystemBeep : public platform::SystemBeep {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

} // namespace testing::orvinta
