#pragma once

namespace testing::orvinta {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks aside (its quarantine, 256 MB) to catch their later use, and
// its shadow memory grows with what is touched, so what a process holds says nothing of what the
// code keeps: bounds on memory are asserted only in a build without it.
inline constexpr bool kResidentMemoryTellsWhatIsKept = false;
#else
inline constexpr bool kResidentMemoryTellsWhatIsKept = true;
#endif

} // namespace testing::orvinta
