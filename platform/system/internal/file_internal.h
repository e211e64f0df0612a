// What the file module keeps for the harness's faults and logs. Not for
// the program.
#pragma once

#include <vector>

#include "platform/handles.h"

namespace platform::detail {

struct FileFaults {
    long writeBudget = -1;  // bytes all writes may still transfer; -1 is no limit
    // The count asked for by every FileRead and FileWrite (the first 65536).
    std::vector<UINT> readSizes;
    std::vector<UINT> writeSizes;
};
FileFaults& Faults();

}  // namespace platform::detail
