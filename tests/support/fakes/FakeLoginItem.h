#pragma once

#include "platform/LoginItem.h"

namespace testing::orvinta {

// A login item whose state and failures the test sets.
class FakeLoginItem : public platform::LoginItem {
public:
    Status status() const override { return state; }
    std::optional<QString> registerItem() override
    {
        ++registerCalls;
        if (failure)
            return failure;
        state = stateAfterRegister;
        return std::nullopt;
    }
    std::optional<QString> unregisterItem() override
    {
        ++unregisterCalls;
        if (failure)
            return failure;
        state = Status::NotRegistered;
        return std::nullopt;
    }

    Status state = Status::NotRegistered;
    Status stateAfterRegister = Status::Enabled;
    std::optional<QString> failure;
    int registerCalls = 0;
    int unregisterCalls = 0;
};

} // namespace testing::orvinta
