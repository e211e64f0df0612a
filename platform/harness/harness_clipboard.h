// The test harness's view of the desktop's clipboard: what another program
// would put there and read from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace harness {

struct ClipboardItem {
    std::string mimeType;
    std::vector<std::uint8_t> bytes;
};

// Another program takes the clipboard over with these types and bytes (the
// previous owner gets WM_DESTROYCLIPBOARD).
void PutForeignClipboard(const std::vector<ClipboardItem>& items);
void PutForeignClipboard(const std::string& mimeType, const std::vector<std::uint8_t>& bytes);

// The MIME types the clipboard offers now, in its order.
std::vector<std::string> ClipboardMimeTypes();
// What another program reading mimeType gets; empty when it is not
// offered. Reading a type announced for delayed rendering makes its owner
// render it.
std::vector<std::uint8_t> ReadClipboard(const std::string& mimeType);

// WM_RENDERFORMAT requests sent for a format since the harness started.
int RenderRequests(UINT format);

}  // namespace harness
