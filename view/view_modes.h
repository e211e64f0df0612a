// The view's mouse modes: independent flags that a press tries in order.
#pragma once

#include "platform/handles.h"

struct ViewModes {
    WORD selectBoxMode = 0;
    WORD selectMode = 1;
    WORD addMode = 1;
    WORD editTextOnSelect = 1;
};

extern ViewModes modes;
