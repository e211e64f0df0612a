// The status window's description of the object in hand.
#pragma once

#include "platform/messages.h"

// To the objects window: the modes or current attributes changed; it
// repaints itself from them. Both parameters 0.
inline constexpr UINT UM_TOOLSCHANGED = WM_USER + 30;  // 1054

// Empties the description.
void ClearDescription();
