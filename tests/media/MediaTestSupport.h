#pragma once

#include "support/TestEnvironment.h"

#include <chrono>
#include <future>

namespace media_test {

// Runs a blocking call on another thread while this thread's event loop keeps serving the fake
// peers (D-Bus players, loopback servers) it talks to.
template <class F>
auto offMain(F f) -> decltype(f())
{
    auto future = std::async(std::launch::async, std::move(f));
    testing::orvinta::waitUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return future.get();
}

inline QString realHelper()
{
    return testing::orvinta::binaryDir() + "/src/shell/orvinta-mediabridge";
}

} // namespace media_test
