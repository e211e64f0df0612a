// The status window's description of the object in hand, and taking an
// object's attributes as the ones new objects get.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windowing/messages.h"

// To the objects window: the modes or current attributes changed; it
// repaints itself from them. Both parameters 0.
inline constexpr UINT UM_TOOLSCHANGED = WM_USER + 30;  // 1054

// The two lines DescribeObject writes. They keep the whole text, however
// long (a text object with a long face can pass 99 characters); the status
// window clips what does not fit its field.
struct ObjectDescription {
    std::string descriptionLine1;
    std::string descriptionLine2;
};

extern ObjectDescription description;

// Empties both lines and tells the status window; unless clearOnly, then
// describes the record (a whole header and its kind's tail), its corner
// shifted by (dx, dy) device units. record may be null when clearing.
void DescribeObject(const BYTE* record, WORD clearOnly, std::int16_t dx, std::int16_t dy);

// DescribeObject with the clear-only flag.
void ClearDescription();

// Makes the record's attributes (and a text's font and styles) the current
// ones and tells the objects window; the font menus too for text. Nothing
// for a null record.
void TakeObjectAttributes(const BYTE* record);
