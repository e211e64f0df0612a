// Drawing files: a signature, a header with the saved document settings,
// and the object records as they lie in the object buffer.
//
// Two layers. The byte routines work on data in memory and touch no window
// or global, so the command-line tool and the fuzzer use them as they are.
// LoadDrawing, SaveDrawing, ConvertOldRecords and ReportFileError are the
// program's: they work on memory blocks and the process-wide settings,
// show the wait cursor and report failures in message boxes.
//
// Everything read from a file is checked before it is believed: the reader
// never reads past the data it holds, and a body whose records do not chain
// soundly or would not fit in the object buffer is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/handles.h"
#include "platform/system/file.h"

// The three signatures; the files hold no terminating zero.
inline constexpr char kSignatureCurrent[] = "Quillmar Drawing\r\n\x1A";
inline constexpr char kSignatureV10[] = "Quillmar V1.0 Drawing\r\n\x1A";
inline constexpr char kSignatureV1x[] = "Quillmar V1.x Drawing\r\n\x1A";
inline constexpr std::uint32_t kSignatureCurrentLength = sizeof kSignatureCurrent - 1;  // 19
inline constexpr std::uint32_t kSignatureOldLength = sizeof kSignatureV10 - 1;          // 24

// The header as the program writes it.
inline constexpr std::uint32_t kDrawingHeaderLength = 45;
inline constexpr std::uint8_t kHeaderFormatCurrent = 3;

// No single transfer reaches 32 KB.
inline constexpr std::uint32_t kFilePieceSize = 32752;

// A file past this size has a body that cannot fit in the object buffer,
// whatever its header says: the longest signature, the largest
// headerLength and the largest body.
inline constexpr std::uint32_t kLargestLoadableFile =
    kSignatureOldLength + 0xFFFF + (kObjectBufferLimit - 2);

namespace hdr {

// Offsets from the start of the header.
inline constexpr std::uint32_t kHeaderLength = 0;  // unsigned word
inline constexpr std::uint32_t kHeaderFormat = 2;  // byte: 1, 2 or 3
inline constexpr std::uint32_t kShowGrids = 3;
inline constexpr std::uint32_t kSnapOn = 5;
inline constexpr std::uint32_t kShowGridLines = 7;
inline constexpr std::uint32_t kGridX = 9;
inline constexpr std::uint32_t kGridY = 13;
inline constexpr std::uint32_t kGridLineX = 17;
inline constexpr std::uint32_t kGridLineY = 21;
inline constexpr std::uint32_t kSnapX = 25;
inline constexpr std::uint32_t kSnapY = 29;
inline constexpr std::uint32_t kSheetWidth = 33;
inline constexpr std::uint32_t kSheetHeight = 37;
inline constexpr std::uint32_t kUsePrinterPageSize = 41;
inline constexpr std::uint32_t kSheetCount = 43;

// The bytes a format reads: format 2 stops after the spacings, format 1
// after the sheet size.
inline constexpr std::uint32_t kFormat2Extent = 33;
inline constexpr std::uint32_t kFormat1Extent = 41;
inline constexpr std::uint32_t kFormat3Extent = 45;

}  // namespace hdr

// Records of bodies with headerFormat 1 and 2: the current first 17 bytes,
// the rectangle, then the current tail 36 bytes early.
namespace oldrec {

inline constexpr std::uint32_t kRect = 17;  // 4 floats x1, y1, x2, y2
inline constexpr std::uint32_t kTail = 33;
inline constexpr std::uint32_t kGrowth = 36;     // converted records are this much longer
inline constexpr std::uint32_t kMinLength = 35;  // the common part and the trailing word

}  // namespace oldrec

enum class Generation { Current, V10, V1x };  // which signature matched

enum class DrawingError {
    None,
    NotInFormat,  // no signature, a cut or unknown header
    Damaged,      // the records do not chain soundly
    TooLarge,     // the body, read or converted, would not fit in the object buffer
    NoMemory,     // the conversion ran out of memory
};

// The header as stored. Fields a format does not hold are left 0.
struct DrawingHeader {
    Generation generation = Generation::Current;
    std::uint32_t signatureLength = 0;
    std::uint16_t headerLength = 0;
    std::uint8_t headerFormat = 0;
    std::uint32_t bodyOffset = 0;  // signatureLength + headerLength
    WORD showGrids = 0;
    WORD snapOn = 0;
    WORD showGridLines = 0;
    float gridX = 0;
    float gridY = 0;
    float gridLineX = 0;
    float gridLineY = 0;
    float snapX = 0;
    float snapY = 0;
    float sheetWidth = 0;  // formats 1 and 3
    float sheetHeight = 0;
    WORD usePrinterPageSize = 0;  // format 3
    WORD sheetCount = 0;
};

inline bool IsOldHeaderFormat(std::uint8_t format) {
    return format == 1 || format == 2;
}

// Recognises the signature (current, V1.0, V1.x, in that order) and reads
// the header behind it. NotInFormat when no signature matches, the format
// is not 1, 2 or 3, the data ends inside the fields the format reads, or
// headerLength points past the end.
DrawingError ParseDrawingHeader(const BYTE* data, std::uint32_t size, DrawingHeader* header);

// Takes the header's settings over into settings the way a load does:
// format 3 all twelve; format 1 the sheet size and then as format 2;
// format 2 the flags and spacings, one sheet, usePrinterPageSize 0. The
// sheet size in units is left to the caller.
void TakeHeaderSettings(const DrawingHeader& header, DocumentSettings* settings);

// A current body: records back to back up to size, each sound, that fit in
// the object buffer with the end byte.
DrawingError CheckCurrentBody(const BYTE* body, std::uint32_t size);
// An old body: old records (length at least 35, kind 1 to 12) and records
// already in the current layout (kind 13 or more, length at least 71), each
// inside the body with a matching trailing word, ending exactly at size.
// convertedSize gets the length of the body once converted.
DrawingError CheckOldBody(const BYTE* body, std::uint32_t size, std::uint32_t* convertedSize);

// Converts one record of an old body that CheckOldBody accepted (or that
// is at least that sound) to out, which has room for its length plus 36.
// Returns the length written; writes no end byte.
std::uint32_t ConvertOldRecord(const BYTE* old, BYTE* out, int logPixelsY);

// The whole reader on bytes: header, checks and conversion. records gets
// the body in the current layout without the end byte.
DrawingError ReadDrawing(const BYTE* data, std::uint32_t size, int logPixelsY,
                         DrawingHeader* header, std::vector<BYTE>* records);

// The 45-byte header of settings, and a whole current file.
void BuildDrawingHeader(const DocumentSettings& settings, BYTE* out);
std::vector<BYTE> BuildDrawingFile(const DocumentSettings& settings, const BYTE* records,
                                   std::uint32_t byteCount);

enum class WriteError { None, CannotCreate, CannotWrite };
// Writes a current file to path through SaveFileSafely, so the one that is
// there is never lost. CannotCreate when nothing can be written there (or
// path names a file we may not write), CannotWrite when a write, the close
// or the replacement fails; path is then as it was.
WriteError WriteDrawingFile(const std::string& path, const DocumentSettings& settings,
                            const BYTE* records, std::uint32_t byteCount);

// The message for an error of the reader (one of file_messages.h).
const char* DrawingErrorMessage(DrawingError error);
// format's %s replaced by name.
std::string FormatFileMessage(const char* format, const std::string& name);

// --- The program's routines ---

// Reads the file at openRecord->path (name is what the user called it, for
// the messages) into a new block in the current layout with its end byte;
// null after a failure, which has been reported. Once the header has been
// read its settings are in force, whatever happens to the body.
HGLOBAL LoadDrawing(HINSTANCE instance, OFSTRUCT* openRecord, const std::string& name);
// The same; with askName the Open dialog first fills name and openRecord,
// and its Cancel gives null at once, saying and changing nothing.
HGLOBAL LoadDrawing(HINSTANCE instance, OFSTRUCT* openRecord, std::string* name, BOOL askName);

// Writes byteCount bytes of buffer with the signature and the header of the
// current settings to openRecord->path (resolved from name when empty).
// 1 on success; 0 after a failure, which has been reported.
int SaveDrawing(HINSTANCE instance, HWND owner, HGLOBAL buffer, std::uint32_t byteCount,
                OFSTRUCT* openRecord, const std::string& name);
// The same; with askName the Save dialog first fills name (the bare file
// name) and openRecord, and a file that is there already is replaced only
// after owner's "Replace existing" question is answered Yes. Cancel and No
// give 0, saying nothing and leaving the disk untouched.
int SaveDrawing(HINSTANCE instance, HWND owner, HGLOBAL buffer, std::uint32_t byteCount,
                OFSTRUCT* openRecord, std::string* name, BOOL askName);

// Converts a block of old records ended by a zero kind byte into a new
// block in the current layout, text sizes rescaled by metrics.logPixelsY.
// Always consumes block; null when memory runs out. The walk stops at a
// record that does not fit in the block.
HGLOBAL ConvertOldRecords(HGLOBAL block);

// A message box owned by owner, caption "Quillmar", exclamation and OK.
void ReportFileError(HWND owner, const char* format, const std::string& name);
