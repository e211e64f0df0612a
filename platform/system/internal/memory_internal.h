// What the memory module keeps for the harness's faults. Not for the
// program.
#pragma once

#include <cstddef>

namespace platform::detail {

// How many of the next GlobalAlloc and GlobalReAlloc calls fail.
int& PendingAllocationFaults();
std::size_t LiveBlockCount();

}  // namespace platform::detail
