// Reading and writing drawing files.
#include "files/drawing_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "files/file_dialogs.h"
#include "files/file_messages.h"
#include "model/object_record.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "state/app.h"

namespace {

// One row pairs the leading bytes of a file with the generation they stand for. ParseDrawingHeader
// takes the first row that matches and looks no further, so the table's order decides when more
// than one could match.
struct Signature {
    const char* bytes;
    // The number of bytes compared, and also where the header starts; the comparison does not look
    // for a terminating zero.
    std::uint32_t length;
    // Passed on in the header for callers. The choice between old and current record layout is
    // made from the header format instead.
    Generation generation;
};

// The order in which they are tried.
constexpr Signature kSignatures[] = {
    {kSignatureCurrent, kSignatureCurrentLength, Generation::Current},
    {kSignatureV10, kSignatureOldLength, Generation::V10},
    {kSignatureV1x, kSignatureOldLength, Generation::V1x},
};

// How many header bytes a format needs before its fields can be read at their fixed offsets. 0
// stands for an unknown format, which ParseDrawingHeader refuses, so a new format needs a case
// here first.
std::uint32_t FormatExtent(std::uint8_t format) {
    switch (format) {
        case 1:
            return hdr::kFormat1Extent;
        case 2:
            return hdr::kFormat2Extent;
        case 3:
            return hdr::kFormat3Extent;
        default:
            return 0;
    }
}

// Maps an old kind number to its current one. Kinds 1 and 11 both become OB_TEXT; they differ only
// in the unit of the text height, which ConvertOldRecord settles from the old kind.
BYTE NewKindOf(BYTE oldKind) {
    switch (oldKind) {
        case 1:
        case 11:
            return OB_TEXT;
        case 2:
            return OB_LINE;
        case 3:
            return OB_RECTANGLE;
        case 4:
            return OB_RRECTANGLE;
        case 5:
            return OB_ELLIPSE;
        case 6:
            return OB_ARC;
        case 7:
            return OB_PIE;
        case 8:
            return OB_CHORD;
        case 12:
            return OB_BITMAP;
        default:
            // 9 and 10 have no kind of their own any more; 10 already meant
            // a deleted record.
            return OB_DELETED;
    }
}

// Tells the two record layouts apart by kind alone, since a file with an old header may hold both.
// Kinds from OB_TEXT up are already in the current layout.
bool IsOldKind(BYTE kind) {
    return kind >= 1 && kind < OB_TEXT;
}

// Callers tell the user only whether a body is too large or damaged, so each fault other than
// TooLarge counts as damage.
DrawingError FromChainFault(ChainFault fault) {
    switch (fault) {
        case ChainFault::None:
            return DrawingError::None;
        case ChainFault::TooLarge:
            return DrawingError::TooLarge;
        default:
            return DrawingError::Damaged;
    }
}

// The wait cursor and the status window's capture for the length of a
// file operation, so no mouse input reaches the view meanwhile.
class BusyCursor {
  public:
    // The capture in force is noted before SetCapture replaces it, because the destructor has to
    // give it back to that window.
    BusyCursor()
        : oldCursor_(SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT))), oldCapture_(GetCapture()) {
        SetCapture(app.hwndStatus);
    }
    // Runs on every way out of the enclosing block, early returns included. When no window held
    // the capture before, it is released rather than left with the status window.
    ~BusyCursor() {
        SetCursor(oldCursor_);
        if (oldCapture_) {
            SetCapture(oldCapture_);
        } else {
            ReleaseCapture();
        }
    }
    // A copy would put the cursor and the capture back a second time, so copying is ruled out.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    HCURSOR oldCursor_;
    // Null when no window had the capture.
    HWND oldCapture_;
};

// Reads the open file into a new block and makes it the result; sets
// message instead when that fails.
HGLOBAL ReadOpenFile(HFILE file, const char** message) {
    // The length comes from seeking to the end, after which the old position is restored because
    // the reads below go on from there. A failed first seek gives -1, which skips the second one
    // and ends in the same message.
    const LONG here = FileSeek(file, 0, 1);
    const LONG length = here < 0 ? -1 : FileSeek(file, 0, 2);
    if (length < 0 || FileSeek(file, here, 0) < 0) {
        *message = kMsgCannotOpen;
        return {};
    }
    const auto fileLength = static_cast<std::uint32_t>(length);
    // The spare bytes leave room for the end byte written behind the body, and keep the request
    // above zero for an empty file.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, fileLength + 10);
    if (!block) {
        *message = kMsgCannotAllocate;
        return {};
    }
    BYTE* p = GlobalLock(block);
    // size is what we really hold: a file that shrank under us ends early.
    std::uint32_t size = 0;
    while (size < fileLength) {
        // The last piece is cut to what remains, so the reads cannot run past the length the block
        // was allocated for.
        const UINT piece = std::min(kFilePieceSize, fileLength - size);
        const UINT got = FileRead(file, p + size, piece);
        size += got;
        if (got < piece) {
            break;
        }
    }

    // From here on each failure has to unlock and free the block as well as set message, since
    // LoadDrawing shows message whenever the result is null.
    DrawingHeader header;
    if (ParseDrawingHeader(p, size, &header) != DrawingError::None) {
        GlobalUnlock(block);
        GlobalFree(block);
        *message = kMsgNotInFormat;
        return {};
    }
    // The settings are taken over before the body is looked at.
    TakeHeaderSettings(header, &settings);
    // Has to follow the change of settings, as it does when the Setup Document dialog stores its
    // values.
    RecomputeSheetUnits();

    // Cannot wrap below zero: ParseDrawingHeader has checked that signature and header length
    // together fit in size.
    const std::uint32_t bodySize = size - header.bodyOffset;
    // The body moves to the front of the block, so the caller gets records from offset 0 with no
    // header. Source and target can overlap, which memmove allows and memcpy does not.
    std::memmove(p, p + header.bodyOffset, bodySize);
    // ConvertOldRecords is given no length and stops at this byte. The byte is not counted in
    // bodySize.
    p[bodySize] = OB_END;

    if (!IsOldHeaderFormat(header.headerFormat)) {
        const DrawingError error = CheckCurrentBody(p, bodySize);
        GlobalUnlock(block);
        if (error != DrawingError::None) {
            GlobalFree(block);
            *message = DrawingErrorMessage(error);
            return {};
        }
        return block;
    }

    // Worked out before the conversion, because the old block is gone afterwards and the allocated
    // size of the new one may be larger than its records.
    std::uint32_t convertedSize = 0;
    const DrawingError error = CheckOldBody(p, bodySize, &convertedSize);
    GlobalUnlock(block);
    if (error != DrawingError::None) {
        GlobalFree(block);
        *message = DrawingErrorMessage(error);
        return {};
    }
    // ConvertOldRecords frees block whether it succeeds or not, so block must not be used or freed
    // after this call.
    HGLOBAL converted = ConvertOldRecords(block);
    if (!converted) {
        *message = kMsgCannotConvert;
        return {};
    }
    // The kinds of records already in the current layout are checked here.
    const DrawingError after =
        FromChainFault(CheckRecordChain(GlobalLock(converted), convertedSize));
    GlobalUnlock(converted);
    if (after != DrawingError::None) {
        GlobalFree(converted);
        *message = DrawingErrorMessage(after);
        return {};
    }
    return converted;
}

}  // namespace

// Checks the signature, then the format, then the lengths, each before anything that depends on it
// is read. On success bodyOffset is within size, which the callers rely on when they subtract it.
// On failure *header is left untouched.
DrawingError ParseDrawingHeader(const BYTE* data, std::uint32_t size, DrawingHeader* header) {
    const Signature* matched = nullptr;
    for (const Signature& s : kSignatures) {
        // The size test comes first so that memcmp does not read beyond a short file.
        if (size >= s.length && std::memcmp(data, s.bytes, s.length) == 0) {
            matched = &s;
            break;
        }
    }
    if (matched == nullptr) {
        return DrawingError::NotInFormat;
    }
    const std::uint32_t rest = size - matched->length;
    // The format byte itself must be present before it can tell how much more of the header is
    // needed.
    if (rest <= hdr::kHeaderFormat) {
        return DrawingError::NotInFormat;
    }
    const BYTE* h = data + matched->length;
    const std::uint8_t format = rec::GetByte(h, hdr::kHeaderFormat);
    const std::uint16_t headerLength = rec::GetUWord(h, hdr::kHeaderLength);
    const std::uint32_t extent = FormatExtent(format);
    // Both lengths must fit: the extent because the fields below are read at fixed offsets, and
    // the stored header length because the body starts there.
    if (extent == 0 || rest < extent || rest < headerLength) {
        return DrawingError::NotInFormat;
    }

    DrawingHeader out;
    out.generation = matched->generation;
    out.signatureLength = matched->length;
    out.headerLength = headerLength;
    out.headerFormat = format;
    // The stored length places the body, not the extent of the known fields. With a signature of
    // 20 bytes and a header length of 60, the body would start at byte 80.
    out.bodyOffset = matched->length + headerLength;
    out.showGrids = rec::GetUWord(h, hdr::kShowGrids);
    out.snapOn = rec::GetUWord(h, hdr::kSnapOn);
    out.showGridLines = rec::GetUWord(h, hdr::kShowGridLines);
    out.gridX = rec::GetFloat(h, hdr::kGridX);
    out.gridY = rec::GetFloat(h, hdr::kGridY);
    out.gridLineX = rec::GetFloat(h, hdr::kGridLineX);
    out.gridLineY = rec::GetFloat(h, hdr::kGridLineY);
    out.snapX = rec::GetFloat(h, hdr::kSnapX);
    out.snapY = rec::GetFloat(h, hdr::kSnapY);
    // Format 2 carries no sheet size. The two fields keep their defaults, and TakeHeaderSettings
    // makes the same test so that it does not copy them.
    if (format != 2) {
        out.sheetWidth = rec::GetFloat(h, hdr::kSheetWidth);
        out.sheetHeight = rec::GetFloat(h, hdr::kSheetHeight);
    }
    if (format == 3) {
        out.usePrinterPageSize = rec::GetUWord(h, hdr::kUsePrinterPageSize);
        out.sheetCount = rec::GetUWord(h, hdr::kSheetCount);
    }
    *header = out;
    return DrawingError::None;
}

// Copies only what the header's format really holds, so the format tests here have to match those
// in ParseDrawingHeader.
void TakeHeaderSettings(const DrawingHeader& header, DocumentSettings* s) {
    s->showGrids = header.showGrids;
    s->snapOn = header.snapOn;
    s->showGridLines = header.showGridLines;
    s->gridX = header.gridX;
    s->gridY = header.gridY;
    s->gridLineX = header.gridLineX;
    s->gridLineY = header.gridLineY;
    s->snapX = header.snapX;
    s->snapY = header.snapY;
    // For format 2 the sheet size already in the settings stays in force.
    if (header.headerFormat != 2) {
        s->sheetWidth = header.sheetWidth;
        s->sheetHeight = header.sheetHeight;
    }
    if (header.headerFormat == 3) {
        s->usePrinterPageSize = header.usePrinterPageSize;
        s->sheetCount = header.sheetCount;
    } else {
        // Formats before 3 hold neither value, so both are set here rather than left over from the
        // previous document: a single sheet, and no printer page size.
        s->usePrinterPageSize = 0;
        s->sheetCount = 1;
    }
}

DrawingError CheckCurrentBody(const BYTE* body, std::uint32_t size) {
    // Widened to 64 bits so that adding 2 cannot wrap for a size near the 32-bit limit.
    if (std::uint64_t{size} + 2 > kObjectBufferLimit) {
        return DrawingError::TooLarge;
    }
    return FromChainFault(CheckRecordChain(body, size));
}

// Walks the records without changing them and adds up the size they will have once converted. An
// old record of 100 bytes followed by a current one of 80 gives 136 + 80 = 216. On any error
// *convertedSize stays 0.
DrawingError CheckOldBody(const BYTE* body, std::uint32_t size, std::uint32_t* convertedSize) {
    *convertedSize = 0;
    // Conversion only lengthens records.
    if (std::uint64_t{size} + 2 > kObjectBufferLimit) {
        return DrawingError::TooLarge;
    }
    std::uint32_t converted = 0;
    std::uint32_t offset = 0;
    while (offset < size) {
        const BYTE* r = body + offset;
        const BYTE kind = r[rec::kKind];
        // The kind byte and the length word take three bytes, so a shorter rest cannot be a
        // record. An end byte within the counted size is refused too.
        if (size - offset < 3 || kind == OB_END) {
            return DrawingError::Damaged;
        }
        const std::uint32_t length = rec::Length(r);
        const bool old = IsOldKind(kind);
        // The minimum length keeps offset moving forward, and the comparison with the remaining
        // bytes must come before TrailingLength, which reads at the far end of the record.
        if (length < (old ? oldrec::kMinLength : rec::kMinLength) || length > size - offset ||
            rec::TrailingLength(r) != length) {
            return DrawingError::Damaged;
        }
        converted += old ? length + oldrec::kGrowth : length;
        // Tested after each record, so the running total stops soon after the limit and cannot
        // grow until it wraps.
        if (converted + 2 > kObjectBufferLimit) {
            return DrawingError::TooLarge;
        }
        offset += length;
    }
    *convertedSize = converted;
    return DrawingError::None;
}

// Writes one record in the current layout to out and returns its length there. The caller must
// have checked the record, must give room for 36 bytes more than its length, and must keep that
// sum within 16 bits. The two buffers may not overlap.
std::uint32_t ConvertOldRecord(const BYTE* old, BYTE* out, int logPixelsY) {
    const BYTE kind = old[rec::kKind];
    const std::uint32_t length = rec::Length(old);
    if (kind >= OB_TEXT) {
        std::memcpy(out, old, length);
        return length;
    }
    const std::uint32_t newLength = length + oldrec::kGrowth;
    // Old byte k lands at 36 + k, which puts the old tail where the current
    // tail belongs; the common part is then written over the first 69.
    std::memcpy(out + oldrec::kGrowth, old, length);
    // The copy above has put old bytes across the front of the new record, so each field of the
    // common part has to be written again from here on.
    rec::SetByte(out, rec::kKind, NewKindOf(kind));
    rec::SetWord(out, rec::kLength, static_cast<std::uint16_t>(newLength));
    // This run of fields sits at the same offsets in both layouts, so it is copied from the old
    // record's own position, not from the shifted copy.
    std::memcpy(out + rec::kSelected, old + rec::kSelected, rec::kReserved17 - rec::kSelected);
    rec::SetWord(out, rec::kReserved17, std::uint16_t{0});
    rec::SetWord(out, rec::kReserved19, std::uint16_t{0});
    rec::SetWord(out, rec::kAngle, std::uint16_t{0});
    // Old records name no sheet, so they go on sheet 1, in line with the sheet count of 1 that
    // TakeHeaderSettings sets for the earlier formats.
    rec::SetWord(out, rec::kSheet, std::uint16_t{1});
    rec::SetDWord(out, rec::kReserved25, 0);
    rec::SetWord(out, rec::kReserved29, std::uint16_t{0});
    rec::SetWord(out, rec::kReserved31, std::uint16_t{0});
    rec::SetFloat(out, rec::kReserved33, 1.0f);
    // Byte for byte, so every float comes through as it was.
    std::memcpy(out + rec::kBounds, old + oldrec::kRect, 16);
    // The old layout has one rectangle; it serves as both the bounds and the frame.
    std::memcpy(out + rec::kFrame, old + oldrec::kRect, 16);
    // Kind 1 held the height in printer dots; kind 11 already eighths of a
    // point. A record too short to hold the size keeps what it has.
    if (kind == 1 && logPixelsY != 0 && rec::kPointSize8 + 2 <= newLength - 2) {
        // An inch has 72 points, or 576 eighths. A height of 50 dots at 300 dots per inch gives 50
        // * 576 / 300 = 96, which is 12 points. The product of a 16-bit height and 576 fits easily
        // in 32 bits.
        const std::int32_t dots = rec::GetWord(out, rec::kPointSize8);
        // Large heights at a low resolution pass 16 bits; keep the field's
        // range rather than wrap to a negative size.
        const std::int32_t size8 =
            std::clamp(dots * 576 / logPixelsY, std::int32_t{INT16_MIN}, std::int32_t{INT16_MAX});
        // At 72 dots per inch a height of 32767 would come to 262136, so 32767 is stored.
        rec::SetWord(out, rec::kPointSize8, static_cast<std::int16_t>(size8));
    }
    // The tail copied from the old record still holds the old length. Both length fields must
    // agree, as the checks compare them.
    rec::SetWord(out, newLength - 2, static_cast<std::uint16_t>(newLength));
    return newLength;
}

// Does the work of ReadOpenFile on bytes in memory: it uses no global settings, shows no message
// and leaves data as it is. On any error records comes back empty, though header may already be
// filled in.
DrawingError ReadDrawing(const BYTE* data, std::uint32_t size, int logPixelsY,
                         DrawingHeader* header, std::vector<BYTE>* records) {
    records->clear();
    DrawingError error = ParseDrawingHeader(data, size, header);
    if (error != DrawingError::None) {
        return error;
    }
    const BYTE* body = data + header->bodyOffset;
    const std::uint32_t bodySize = size - header->bodyOffset;
    try {
        if (!IsOldHeaderFormat(header->headerFormat)) {
            error = CheckCurrentBody(body, bodySize);
            if (error == DrawingError::None) {
                records->assign(body, body + bodySize);
            }
            return error;
        }
        std::uint32_t convertedSize = 0;
        error = CheckOldBody(body, bodySize, &convertedSize);
        if (error != DrawingError::None) {
            return error;
        }
        // ConvertOldRecord writes straight into this storage without checking for room, so the
        // size from CheckOldBody has to cover the whole output.
        records->resize(convertedSize);
        std::uint32_t in = 0;
        std::uint32_t out = 0;
        while (in < bodySize) {
            out += ConvertOldRecord(body + in, records->data() + out, logPixelsY);
            in += rec::Length(body + in);
        }
    } catch (const std::bad_alloc&) {
        records->clear();
        return DrawingError::NoMemory;
    }
    error = FromChainFault(
        CheckRecordChain(records->data(), static_cast<std::uint32_t>(records->size())));
    // The second check covers the records as converted; a failure must not leave them with the
    // caller.
    if (error != DrawingError::None) {
        records->clear();
    }
    return error;
}

// Writes a header in the current format whatever format the document was read from. out must have
// room for kDrawingHeaderLength bytes, and the signature goes before it separately.
void BuildDrawingHeader(const DocumentSettings& s, BYTE* out) {
    rec::SetWord(out, hdr::kHeaderLength, static_cast<std::uint16_t>(kDrawingHeaderLength));
    rec::SetByte(out, hdr::kHeaderFormat, kHeaderFormatCurrent);
    rec::SetWord(out, hdr::kShowGrids, s.showGrids);
    rec::SetWord(out, hdr::kSnapOn, s.snapOn);
    rec::SetWord(out, hdr::kShowGridLines, s.showGridLines);
    rec::SetFloat(out, hdr::kGridX, s.gridX);
    rec::SetFloat(out, hdr::kGridY, s.gridY);
    rec::SetFloat(out, hdr::kGridLineX, s.gridLineX);
    rec::SetFloat(out, hdr::kGridLineY, s.gridLineY);
    rec::SetFloat(out, hdr::kSnapX, s.snapX);
    rec::SetFloat(out, hdr::kSnapY, s.snapY);
    rec::SetFloat(out, hdr::kSheetWidth, s.sheetWidth);
    rec::SetFloat(out, hdr::kSheetHeight, s.sheetHeight);
    rec::SetWord(out, hdr::kUsePrinterPageSize, s.usePrinterPageSize);
    rec::SetWord(out, hdr::kSheetCount, s.sheetCount);
}

// Lays out signature, header and records in the same order as WriteDrawingFile, so a change to the
// layout has to be made in both.
std::vector<BYTE> BuildDrawingFile(const DocumentSettings& s, const BYTE* records,
                                   std::uint32_t byteCount) {
    std::vector<BYTE> file(kSignatureCurrentLength + kDrawingHeaderLength + byteCount);
    std::memcpy(file.data(), kSignatureCurrent, kSignatureCurrentLength);
    BuildDrawingHeader(s, file.data() + kSignatureCurrentLength);
    // With a count of 0, records may be null.
    if (byteCount > 0) {
        std::memcpy(file.data() + kSignatureCurrentLength + kDrawingHeaderLength, records,
                    byteCount);
    }
    return file;
}

WriteError WriteDrawingFile(const std::string& path, const DocumentSettings& s, const BYTE* records,
                            std::uint32_t byteCount) {
    // Handed to SaveFileSafely, which supplies the file. A write that comes up short returns FALSE
    // at once, so no later part follows a missing one.
    const auto write = [&](HFILE file) -> BOOL {
        if (FileWrite(file, kSignatureCurrent, kSignatureCurrentLength) !=
            kSignatureCurrentLength) {
            return FALSE;
        }
        BYTE header[kDrawingHeaderLength];
        BuildDrawingHeader(s, header);
        if (FileWrite(file, header, kDrawingHeaderLength) != kDrawingHeaderLength) {
            return FALSE;
        }
        for (std::uint32_t done = 0; done < byteCount;) {
            const UINT piece = std::min(kFilePieceSize, byteCount - done);
            if (FileWrite(file, records + done, piece) != piece) {
                return FALSE;
            }
            done += piece;
        }
        return TRUE;
    };
    switch (SaveFileSafely(path, write)) {
        case SaveResult::Saved:
            return WriteError::None;
        case SaveResult::CannotCreate:
            return WriteError::CannotCreate;
        case SaveResult::CannotWrite:
            return WriteError::CannotWrite;
    }
    // Reached only by a value outside the three cases; it counts as a failure, so a save is not
    // reported as done by mistake.
    return WriteError::CannotWrite;
}

// Null only when there is no error to report. Lack of memory shares the message for a failed
// conversion.
const char* DrawingErrorMessage(DrawingError error) {
    switch (error) {
        case DrawingError::None:
            return nullptr;
        case DrawingError::NotInFormat:
            return kMsgNotInFormat;
        case DrawingError::Damaged:
            return kMsgDamaged;
        case DrawingError::TooLarge:
            return kMsgTooLarge;
        case DrawingError::NoMemory:
            return kMsgCannotConvert;
    }
    return nullptr;
}

// Puts name in place of the first "%s" by plain replacement, not by printf. A percent sign in a
// file name therefore stays as it is. A null format gives empty text, and a format without "%s"
// comes back unchanged.
std::string FormatFileMessage(const char* format, const std::string& name) {
    std::string text(format == nullptr ? "" : format);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, name);
    }
    return text;
}

HGLOBAL LoadDrawing(HINSTANCE instance, OFSTRUCT* openRecord, const std::string& name) {
    // The other overload can write to the name it is given, so it gets a copy and the caller's
    // string stays constant.
    std::string given = name;
    return LoadDrawing(instance, openRecord, &given, FALSE);
}

// Returns a block of records that the caller owns, or null. A cancelled dialog returns null in
// silence; a failure to open or read is reported first. Either pointer may be null, in which case
// a local takes its place.
HGLOBAL LoadDrawing(HINSTANCE instance, OFSTRUCT* openRecord, std::string* nameOut, BOOL askName) {
    OFSTRUCT chosen;
    if (openRecord == nullptr) {
        openRecord = &chosen;
    }
    std::string unnamed;
    if (nameOut == nullptr) {
        nameOut = &unnamed;
    }
    if (askName && !RunOpenDialog(instance, app.hwndMain, nameOut, openRecord)) {
        return {};
    }
    const std::string& name = *nameOut;
    const char* message = nullptr;
    HGLOBAL result;
    {
        // The inner block ends before the error is reported, so the cursor and the capture are
        // back to normal when the message box needs the mouse.
        BusyCursor busy;
        const HFILE file = OpenFile(name.c_str(), openRecord, OF_REOPEN | OF_READ);
        if (file == HFILE_ERROR) {
            message = kMsgCannotOpen;
        } else {
            result = ReadOpenFile(file, &message);
            FileClose(file);
        }
    }
    // Each path that leaves result null has set message by now.
    if (!result) {
        ReportFileError(app.hwndMain, message, name);
    }
    return result;
}

// As with LoadDrawing, the copy keeps the caller's name from being changed.
int SaveDrawing(HINSTANCE instance, HWND owner, HGLOBAL buffer, std::uint32_t byteCount,
                OFSTRUCT* openRecord, const std::string& name) {
    std::string given = name;
    return SaveDrawing(instance, owner, buffer, byteCount, openRecord, &given, FALSE);
}

// Returns 1 when the file was written, and 0 when the user cancelled, declined to replace a file,
// or the write failed. Only a failed write brings up an error message. The buffer stays with the
// caller.
int SaveDrawing(HINSTANCE instance, HWND owner, HGLOBAL buffer, std::uint32_t byteCount,
                OFSTRUCT* openRecord, std::string* nameOut, BOOL askName) {
    OFSTRUCT parsed;
    if (openRecord == nullptr) {
        openRecord = &parsed;
    }
    std::string unnamed;
    if (nameOut == nullptr) {
        nameOut = &unnamed;
    }
    if (askName) {
        int exists = 0;
        if (!RunSaveDialog(instance, owner, &exists, nameOut, openRecord)) {
            return 0;
        }
        // The question comes before anything is written, so answering No leaves the existing file
        // alone.
        if (exists != 0) {
            const std::string question = FormatFileMessage(kMsgReplaceExisting, *nameOut);
            if (MessageBoxUtf8(owner, question, kFileCaption, MB_YESNO | MB_ICONQUESTION) !=
                IDYES) {
                return 0;
            }
        }
    }
    const std::string& name = *nameOut;
    // OF_PARSE fills in the path without opening the file. A path already in the record is kept
    // and decides where the file goes, while name serves only for messages; a caller that means
    // another file must pass a record with an empty path.
    if (openRecord->path.empty()) {
        OpenFile(name.c_str(), openRecord, OF_PARSE);
    }
    WriteError error;
    {
        BusyCursor busy;
        // An empty drawing needs no lock, so a null pointer counts as an error only when there are
        // bytes to write.
        const BYTE* records = byteCount > 0 ? GlobalLock(buffer) : nullptr;
        // A count past the block would write bytes that are not ours.
        if (byteCount > GlobalSize(buffer) || (byteCount > 0 && records == nullptr)) {
            error = WriteError::CannotWrite;
        } else {
            error = WriteDrawingFile(openRecord->path, settings, records, byteCount);
        }
        if (records != nullptr) {
            GlobalUnlock(buffer);
        }
    }
    if (error != WriteError::None) {
        ReportFileError(app.hwndMain,
                        error == WriteError::CannotCreate ? kMsgCannotCreate : kMsgCannotWrite,
                        name);
        return 0;
    }
    return 1;
}

// Takes over block and frees it on every path. Returns a new block of current records closed by an
// end byte, or null when memory runs out.
HGLOBAL ConvertOldRecords(HGLOBAL block) {
    const DWORD inSize = GlobalSize(block);
    // One byte at least, for the end byte of an empty result.
    DWORD outSize = std::max<DWORD>(inSize, 1);
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, outSize);
    if (!out) {
        GlobalFree(block);
        return {};
    }
    const BYTE* in = GlobalLock(block);
    std::uint32_t inOffset = 0;
    std::uint32_t outOffset = 0;
    // inOffset never passes inSize, because each length is checked against what remains, so the
    // unsigned subtraction cannot wrap.
    while (in != nullptr && inSize - inOffset >= 3 && in[inOffset] != OB_END) {
        const BYTE* r = in + inOffset;
        const std::uint32_t length = rec::Length(r);
        const bool old = r[rec::kKind] < OB_TEXT;
        // A length of 0 would keep the loop on one record for good, and an old record that
        // outgrows 16 bits could not store its new length.
        if (length < (old ? oldrec::kMinLength : rec::kMinLength) || length > inSize - inOffset ||
            (old && length + oldrec::kGrowth > 0xFFFF)) {
            break;
        }
        // The 256 bytes cover the 36 a record may gain and the end byte. With outSize 1000,
        // outOffset 700 and a length of 100, 1056 is needed, so the block grows to 1356.
        if (outSize < outOffset + length + 256) {
            if (!GlobalReAlloc(out, outSize + length + 256, GMEM_MOVEABLE)) {
                GlobalUnlock(block);
                GlobalFree(block);
                GlobalFree(out);
                return {};
            }
            outSize += length + 256;
        }
        // Locked afresh for each record, because GlobalReAlloc may move the block and an earlier
        // pointer would then be stale.
        BYTE* o = GlobalLock(out);
        outOffset += ConvertOldRecord(r, o + outOffset, metrics.logPixelsY);
        // The next record overwrites this byte, so the output is a closed chain after every step.
        o[outOffset] = OB_END;
        GlobalUnlock(out);
        inOffset += length;
    }
    BYTE* o = GlobalLock(out);
    // Needed when the loop converted nothing, since no end byte has been written then.
    o[outOffset] = OB_END;
    GlobalUnlock(out);
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

// Takes one of the message formats with "%s" for the file name. The name goes in as UTF-8 text,
// hence MessageBoxUtf8.
void ReportFileError(HWND owner, const char* format, const std::string& name) {
    const std::string text = FormatFileMessage(format, name);
    MessageBoxUtf8(owner, text, kFileCaption, MB_ICONEXCLAMATION | MB_OK);
}
