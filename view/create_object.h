// A new object at the press: appended with the current attributes, held
// in the edit copy while the drag shapes it.
#pragma once

#include <cstdint>

// (x, y): the snapped working point of the press, in device units, taken
// as unsigned 16-bit values. False, with everything deselected and nothing
// added, when the buffer has no room.
bool CreateObjectAt(std::uint16_t x, std::uint16_t y);

// What a new text says until its dialog changes it.
inline constexpr const char* kNewText = "Enter new Text HERE...";
