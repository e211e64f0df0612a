// The selection summary: recomputed from the records' selected words.
#pragma once

#include <cstdint>

#include "platform/handles.h"

struct SelectionSummary {
    std::uint16_t selectedCount = 0;
    std::uint32_t selectedBytes = 0;
    RECT selectionRect;  // device units, right and bottom exclusive
    std::uint16_t maxRecordLength = 0;
    std::int16_t selectionSheet = 1;
};

extern SelectionSummary selection;
