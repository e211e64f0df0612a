// Any bytes through the drawing-file reader, the program's converter and
// the chain check: no crash, no hang, no sanitizer report, and the two
// converters agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/drawing_file.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/system/memory.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A block holding bytes and an end byte, as LoadDrawing hands it over.
HGLOBAL BlockOf(const BYTE* bytes, std::uint32_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size + 1);
    Require(static_cast<bool>(block));
    BYTE* p = GlobalLock(block);
    if (size > 0) {
        std::memcpy(p, bytes, size);
    }
    p[size] = OB_END;
    GlobalUnlock(block);
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kLargestLoadableFile + 1) {
        return 0;
    }
    const auto n = static_cast<std::uint32_t>(size);
    DrawingHeader header;
    std::vector<BYTE> records;
    const DrawingError error = ReadDrawing(data, n, metrics.logPixelsY, &header, &records);

    if (error == DrawingError::None) {
        const auto used = static_cast<std::uint32_t>(records.size());
        Require(CheckRecordChain(records.data(), used) == ChainFault::None);
        // What is read can be written and read back unchanged.
        DocumentSettings s;
        TakeHeaderSettings(header, &s);
        const std::vector<BYTE> file = BuildDrawingFile(s, records.data(), used);
        DrawingHeader again;
        std::vector<BYTE> reread;
        Require(ReadDrawing(file.data(), static_cast<std::uint32_t>(file.size()), 0, &again,
                            &reread) == DrawingError::None);
        Require(reread == records);
    }

    // The program's converter on the raw bytes, checked or not: its walk
    // must stay inside the block.
    HGLOBAL converted = ConvertOldRecords(BlockOf(data, n));
    if (converted) {
        const BYTE* p = GlobalLock(converted);
        const std::uint32_t limit = GlobalSize(converted);
        std::uint32_t at = 0;
        for (std::uint32_t next; (next = NextRecordOffset(p, limit, at)) != 0;) {
            at = next;
        }
        GlobalUnlock(converted);
        GlobalFree(converted);
    }

    // On an accepted old drawing the program's converter gives the bytes
    // the byte reader gave.
    if (error == DrawingError::None && IsOldHeaderFormat(header.headerFormat)) {
        HGLOBAL block = ConvertOldRecords(BlockOf(data + header.bodyOffset, n - header.bodyOffset));
        Require(static_cast<bool>(block));
        const BYTE* p = GlobalLock(block);
        Require(GlobalSize(block) > records.size());
        Require(records.empty() || std::memcmp(p, records.data(), records.size()) == 0);
        Require(p[records.size()] == OB_END);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return 0;
}
