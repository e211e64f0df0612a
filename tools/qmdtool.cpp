// qmdtool: looks into drawing files of every generation and rewrites them
// in the current one, from the shell. Uses the program's own reader and
// writer, without any window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/drawing_file.h"
#include "files/file_messages.h"
#include "model/object_record.h"
#include "platform/system/file.h"
#include "tools/qmdtool_print.h"
#include "tools/qmdtool_render.h"

namespace {

// Callers in a shell tell these two apart, and the help text states the same numbers.
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;
// The program's start-up resolution until a printer says otherwise.
constexpr int kDefaultDpi = 150;
// The PDF driver's own resolution, and the range it prints a page at
// without an unreasonably large page image.
constexpr int kPdfDpi = 300;
// These bound an explicit --dpi for print; Run tests them there, while ParseDpi admits the wider
// range that the other commands take.
constexpr int kPdfMinDpi = 36;
constexpr int kPdfMaxDpi = 600;

const char kMsgNoSheets[] = "The drawing %s has no sheets.";

// The resolutions, ranges and exit statuses are written out by hand here, so a change to the
// constants above or to the limits in ParseDpi has to be repeated in this text.
const char kHelp[] =
    "Usage: qmdtool [--dpi N] info FILE\n"
    "       qmdtool [--dpi N] upgrade IN OUT\n"
    "       qmdtool [--dpi N] render FILE OUT.png|OUT.svg [--sheet N|all]\n"
    "       qmdtool print FILE OUT.pdf [--sheets A-B] [--dpi N]\n"
    "       qmdtool --help\n"
    "\n"
    "Reads Quillmar drawings (.qmd) of all three generations.\n"
    "\n"
    "  info FILE       print the generation (signature and header format), the\n"
    "                  header settings and one line per object: kind, length,\n"
    "                  sheet, angle, attributes, frame in inches, and the text\n"
    "                  of text objects (control characters escaped)\n"
    "  upgrade IN OUT  read IN and write it to OUT in the current format; OUT\n"
    "                  may be IN. OUT is replaced only once the new file is\n"
    "                  completely written, and keeps its permissions. Header\n"
    "                  format 2 holds no sheet size: such drawings get the\n"
    "                  start-up sheet of 7 by 10 inches.\n"
    "  render FILE OUT draw one sheet (the first unless --sheet N) as the view\n"
    "                  shows it at zoom 1, without selection marks, on a white\n"
    "                  sheet into a PNG picture or an SVG document; one pixel\n"
    "                  is one device unit at the --dpi resolution, the sheet's\n"
    "                  unit 0 at pixel 0 as on paper. --sheet all writes every\n"
    "                  sheet, N to OUT with -N before the extension (out-1.png,\n"
    "                  out-2.png, ...). Each file is replaced only once complete\n"
    "  print FILE OUT  print the drawing to a PDF file as the program's Print\n"
    "                  command does with its start-up options: each sheet tiled\n"
    "                  over letter pages with half-inch margins, the sheet's\n"
    "                  outline drawn; every sheet, or sheets A to B (--sheets 2-3,\n"
    "                  or --sheets 2 for one). OUT is replaced only once the new\n"
    "                  file is complete. --dpi is the PDF's resolution here (36\n"
    "                  to 600; default 300) and the device unit of the job\n"
    "  --dpi N         the printer's vertical resolution in dots per inch, used\n"
    "                  to turn the text heights of the oldest text objects into\n"
    "                  point sizes, as the program does with its printer\n"
    "                  (1 to 32767; default 150, the program's start-up value)\n"
    "  --help          show this text\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n";

// Returns the exit status, so that a caller can report and leave in one statement. The text is
// passed as an argument, not as the format, because it may quote a command-line word with a
// percent sign in it.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "qmdtool: %s\nTry 'qmdtool --help'.\n", what.c_str());
    return kExitUsage;
}

// The format is one of the kMsg texts or a DrawingErrorMessage; FormatFileMessage puts the name
// in, and the finished text is printed as plain data.
int FileError(const char* format, const std::string& name) {
    std::fprintf(stderr, "qmdtool: %s\n", FormatFileMessage(format, name).c_str());
    return kExitFile;
}

// Reads at most one byte more than any loadable drawing can have: past
// that the reader's verdict no longer changes.
const char* ReadWholeFile(const std::string& path, std::vector<BYTE>* data) {
    OFSTRUCT of;
    const HFILE file = OpenFile(path.c_str(), &of, OF_READ);
    if (file == HFILE_ERROR) {
        return kMsgCannotOpen;
    }
    // The buffer gets its full size before reading and is cut to the bytes received at the end.
    // The one extra byte lets the reader see that a file is over the limit.
    data->assign(kLargestLoadableFile + 1, 0);
    std::uint32_t size = 0;
    while (size < data->size()) {
        // The last piece is shortened to the room left, so a read cannot run past the buffer.
        const auto want =
            static_cast<UINT>(std::min<std::size_t>(kFilePieceSize, data->size() - size));
        const UINT got = FileRead(file, data->data() + size, want);
        size += got;
        // A short piece marks the end of the file. If the size is an exact multiple of the piece
        // size, one more read that returns 0 ends the loop.
        if (got < want) {
            break;
        }
    }
    FileClose(file);
    data->resize(size);
    return nullptr;
}

// Kinds without a name here still get a line in the listing, as "unknown".
const char* KindName(BYTE kind) {
    switch (kind) {
        case OB_DELETED:
            return "deleted";
        case OB_TEXT:
            return "text";
        case OB_LINE:
            return "line";
        case OB_RECTANGLE:
            return "rectangle";
        case OB_RRECTANGLE:
            return "rounded-rectangle";
        case OB_ELLIPSE:
            return "ellipse";
        case OB_ARC:
            return "arc";
        case OB_PIE:
            return "pie";
        case OB_CHORD:
            return "chord";
        case OB_BITMAP:
            return "bitmap";
        default:
            return "unknown";
    }
}

// The switch has no default, so a compiler that checks enum switches can point out a generation
// added without a name. The final return covers values outside the enum.
const char* GenerationName(Generation g) {
    switch (g) {
        case Generation::Current:
            return "current";
        case Generation::V10:
            return "V1.0";
        case Generation::V1x:
            return "V1.x";
    }
    return "?";
}

// Quoted, with everything a terminal could act on written as an escape.
std::string Quoted(const BYTE* bytes, std::uint32_t count) {
    std::string out = "\"";
    for (std::uint32_t i = 0; i < count; ++i) {
        const BYTE c = bytes[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            // Two digits are enough for a byte, so the escape takes four characters and a NUL and
            // fits the array.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// A NUL-terminated string inside [from, limit) of a record.
std::string FieldString(const BYTE* r, std::uint32_t from, std::uint32_t limit) {
    std::uint32_t end = from;
    while (end < limit && r[end] != 0) {
        ++end;
    }
    return Quoted(r + from, end - from);
}

// Prints one line per record. The fields of the common part come first; what follows depends on
// the kind and on the record being long enough to hold it.
void PrintRecord(int index, const BYTE* r) {
    const std::uint32_t length = rec::Length(r);
    const rec::FRect f = rec::GetRect(r, rec::kFrame);
    std::printf(
        "%d %s length=%u sheet=%d angle=%d brush=%d pen=%d/%d bkMode=%d rop2=%d "
        "frame=%.4f,%.4f,%.4f,%.4f",
        index, KindName(rec::Kind(r)), length, rec::GetWord(r, rec::kSheet),
        rec::GetWord(r, rec::kAngle), rec::GetWord(r, rec::kBrush), rec::GetWord(r, rec::kPenStyle),
        rec::GetWord(r, rec::kPenWidth), rec::GetWord(r, rec::kBkMode), rec::GetWord(r, rec::kRop2),
        static_cast<double>(f.x1), static_cast<double>(f.y1), static_cast<double>(f.x2),
        static_cast<double>(f.y2));
    // Only what the record really holds; the trailing word is not text.
    if (rec::Kind(r) == OB_TEXT && length >= rec::kTextBaseLength) {
        std::printf(" face=%s size8=%d text=%s",
                    FieldString(r, rec::kFaceName, rec::kFaceName + rec::kFaceNameSize).c_str(),
                    rec::GetWord(r, rec::kPointSize8),
                    FieldString(r, rec::kText, length - 2).c_str());
    } else if (rec::Kind(r) == OB_BITMAP && length >= rec::kBitmapBaseLength) {
        std::printf(" bitmap=%dx%d", rec::GetWord(r, rec::kBmWidth),
                    rec::GetWord(r, rec::kBmHeight));
    }
    std::printf("\n");
}

void PrintInfo(const std::string& path, const DrawingHeader& h, const std::vector<BYTE>& records,
               int dpi) {
    // Old header formats are marked in the output, because their records are shown after
    // conversion and not as the file stores them.
    const bool old = IsOldHeaderFormat(h.headerFormat);
    std::printf("file: %s\n", path.c_str());
    std::printf("generation: %s signature, headerFormat %d, headerLength %d",
                GenerationName(h.generation), h.headerFormat, h.headerLength);
    if (old) {
        std::printf(" (old records converted, text heights at %d dpi)", dpi);
    }
    std::printf("\n");
    std::printf("showGrids=%d snapOn=%d showGridLines=%d\n", h.showGrids, h.snapOn,
                h.showGridLines);
    std::printf("grid=%.4f,%.4f gridLines=%.4f,%.4f snap=%.4f,%.4f\n", static_cast<double>(h.gridX),
                static_cast<double>(h.gridY), static_cast<double>(h.gridLineX),
                static_cast<double>(h.gridLineY), static_cast<double>(h.snapX),
                static_cast<double>(h.snapY));
    // Format 2 holds no sheet size, so printing the header's numbers would pass them off as the
    // file's.
    if (h.headerFormat == 2) {
        std::printf("sheet=not-stored");
    } else {
        std::printf("sheet=%.4f,%.4f", static_cast<double>(h.sheetWidth),
                    static_cast<double>(h.sheetHeight));
    }
    // The old formats are reported with fixed values here, labelled as implied so that nobody
    // takes them for stored fields.
    if (old) {
        std::printf(" sheetCount=1 usePrinterPageSize=0 (implied by headerFormat %d)\n",
                    h.headerFormat);
    } else {
        std::printf(" sheetCount=%d usePrinterPageSize=%d\n", h.sheetCount, h.usePrinterPageSize);
    }
    int count = 0;
    // The records lie back to back and each length leads to the next. This needs lengths above
    // zero that add up to the size of the buffer; the caller passes records that ReadDrawing has
    // accepted. A separate counting pass is needed because the total is printed before the list.
    for (std::uint32_t at = 0; at < records.size(); at += rec::Length(records.data() + at)) {
        ++count;
    }
    std::printf("records: %d (%zu bytes)\n", count, records.size());
    int index = 0;
    for (std::uint32_t at = 0; at < records.size(); at += rec::Length(records.data() + at)) {
        // Numbering starts at 1 and includes deleted records, so the last number equals the total
        // above.
        PrintRecord(++index, records.data() + at);
    }
}

// Reads and checks a drawing; reports on stderr and returns false when it
// cannot.
bool Read(const std::string& path, int dpi, DrawingHeader* header, std::vector<BYTE>* records) {
    // Shared by all commands. The file is read whole and then handed to ReadDrawing, which fills
    // the header and the records; dpi matters for the text heights of old records.
    std::vector<BYTE> data;
    if (const char* message = ReadWholeFile(path, &data)) {
        FileError(message, path);
        return false;
    }
    // The size fits 32 bits, since ReadWholeFile counts it in such a variable and stops at its
    // cap.
    const DrawingError error =
        ReadDrawing(data.data(), static_cast<std::uint32_t>(data.size()), dpi, header, records);
    if (error != DrawingError::None) {
        FileError(DrawingErrorMessage(error), path);
        return false;
    }
    return true;
}

// Printing starts after the whole drawing has been read and accepted, so a bad file leaves
// standard output empty.
int Info(const std::string& path, int dpi) {
    DrawingHeader header;
    std::vector<BYTE> records;
    if (!Read(path, dpi, &header, &records)) {
        return kExitFile;
    }
    PrintInfo(path, header, records, dpi);
    return 0;
}

// The input is completely in memory before the output is touched, which is what allows IN and OUT
// to be the same file.
int Upgrade(const std::string& in, const std::string& out, int dpi) {
    DrawingHeader header;
    std::vector<BYTE> records;
    if (!Read(in, dpi, &header, &records)) {
        return kExitFile;
    }
    // What the program would hold right after opening the file.
    DocumentSettings settings;
    // The settings start from their defaults and take over what the header provides, so a header
    // without a sheet size ends up with the start-up sheet.
    TakeHeaderSettings(header, &settings);
    OFSTRUCT of;
    // OF_PARSE opens and creates nothing; it just fills in the full path. The messages below still
    // use the name as the user typed it.
    OpenFile(out.c_str(), &of, OF_PARSE);
    switch (WriteDrawingFile(of.path, settings, records.data(),
                             static_cast<std::uint32_t>(records.size()))) {
        case WriteError::None:
            return 0;
        case WriteError::CannotCreate:
            return FileError(kMsgCannotCreate, out);
        case WriteError::CannotWrite:
            return FileError(kMsgCannotWrite, out);
    }
    // Reached only for a result not listed above, which counts as a failure.
    return kExitFile;
}

// A name ending in ".pdf" in any case; "FILE:" and the like would make the
// driver ask for a file.
bool HasPdfSuffix(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return tail == ".pdf";
}

// Serves sheet numbers as well as resolutions. The whole text must be a number: "12x" fails on the
// leftover character, an empty string on having no digits, and a huge number on the range, since
// strtol then returns the largest long. On failure the target keeps its old value.
bool ParseDpi(const char* text, int* dpi) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 32767) {
        return false;
    }
    *dpi = static_cast<int>(value);
    return true;
}

int Render(const std::string& in, const std::string& out, int sheet, int dpi) {
    DrawingHeader header;
    std::vector<BYTE> records;
    if (!Read(in, dpi, &header, &records)) {
        return kExitFile;
    }
    // No sheet to ask for is the file's fault, not the command line's.
    DocumentSettings held;
    TakeHeaderSettings(header, &held);
    // The count is taken from the settings as TakeHeaderSettings leaves them, so this test sees
    // the same sheet count that the program would hold after opening the file.
    if (held.sheetCount == 0) {
        return FileError(kMsgNoSheets, in);
    }
    return RenderSheet(header, records, sheet, dpi, out, in);
}

// "A-B" or "A": whole sheet numbers from 1, A at most B.
bool ParseSheets(const std::string& text, SheetRange* range) {
    const std::size_t dash = text.find('-');
    const std::string first = text.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
    int a = 0;
    int b = 0;
    if (first.empty() || last.empty() || !ParseDpi(first.c_str(), &a) ||
        !ParseDpi(last.c_str(), &b) || a > b) {
        return false;
    }
    range->all = false;
    range->first = a;
    range->last = b;
    return true;
}

// The same dpi goes to the reader and to the print job, so converted text heights fit the
// resolution of the PDF.
int Print(const std::string& in, const std::string& out, const SheetRange& sheets, int dpi) {
    DrawingHeader header;
    std::vector<BYTE> records;
    // Old text heights become points at the resolution the job prints at.
    if (!Read(in, dpi, &header, &records)) {
        return kExitFile;
    }
    return PrintDrawing(header, records, sheets, dpi, out, in);
}

// Options may stand before or after the command, so the loop gathers plain words and checks that
// depend on the command wait until it ends. Arguments are handled from left to right: an error
// before --help wins over it, and a repeated option takes its last value.
int Run(int argc, char** argv) {
    int dpi = kDefaultDpi;
    bool dpiGiven = false;
    int sheet = 1;
    // Left untouched when --sheets is not given, which stands for printing every sheet.
    SheetRange sheets;
    bool sheetsGiven = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // rfind with position 0 matches at the start only, so this accepts "--dpi 300" and
        // "--dpi=300".
        if (arg == "--dpi" || arg.rfind("--dpi=", 0) == 0) {
            const char* value = nullptr;
            if (arg == "--dpi") {
                if (i + 1 >= argc) {
                    return UsageError("--dpi needs a number");
                }
                value = argv[++i];
            } else {
                // Skips the six characters of "--dpi=". If nothing follows, the value is an empty
                // string, which ParseDpi refuses.
                value = argv[i] + 6;
            }
            if (!ParseDpi(value, &dpi)) {
                return UsageError("--dpi takes a whole number from 1 to 32767, not '" +
                                  std::string(value) + "'");
            }
            dpiGiven = true;
            continue;
        }
        if (arg == "--sheets") {
            // The bounds test comes first, so argv is not read past its end when --sheets is the
            // last word. The message below repeats that test before it quotes the value.
            if (i + 1 >= argc || !ParseSheets(argv[i + 1], &sheets)) {
                return UsageError(
                    "--sheets takes a sheet or a range of sheets like 2-5" +
                    (i + 1 < argc ? ", not '" + std::string(argv[i + 1]) + "'" : std::string()));
            }
            sheetsGiven = true;
            ++i;
            continue;
        }
        if (arg == "--sheet") {
            // The word "all" is tested before the number, as ParseDpi would refuse it.
            if (i + 1 < argc && std::string(argv[i + 1]) == "all") {
                sheet = kAllSheets;
            } else if (i + 1 >= argc || !ParseDpi(argv[i + 1], &sheet)) {
                return UsageError("--sheet takes a sheet number or all");
            }
            ++i;
            continue;
        }
        if (arg == "--") {
            // Everything after "--" is taken as a plain word, which allows file names that begin
            // with a dash. The increment steps over the "--" itself.
            for (++i; i < argc; ++i) {
                words.emplace_back(argv[i]);
            }
            break;
        }
        // A single "-" is not treated as an option and goes on to the plain words.
        if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        }
        words.push_back(arg);
    }
    if (words.empty()) {
        return UsageError("no command given");
    }
    // Tested after the loop because --sheets may come before the word "print".
    if (sheetsGiven && words[0] != "print") {
        return UsageError("--sheets belongs to print");
    }
    if (words[0] == "info") {
        if (words.size() != 2) {
            return UsageError("info takes one file");
        }
        return Info(words[1], dpi);
    }
    if (words[0] == "upgrade") {
        if (words.size() != 3) {
            return UsageError("upgrade takes an input and an output file");
        }
        return Upgrade(words[1], words[2], dpi);
    }
    if (words[0] == "render") {
        if (words.size() != 3) {
            return UsageError("render takes a drawing and an output file");
        }
        return Render(words[1], words[2], sheet, dpi);
    }
    if (words[0] == "print") {
        if (words.size() != 3) {
            return UsageError("print takes a drawing and an output file");
        }
        // Checked before the drawing is read, so a wrong output name is reported as wrong usage
        // even if the input file is missing.
        if (!HasPdfSuffix(words[2])) {
            return UsageError("print writes .pdf files, not '" + words[2] + "'");
        }
        // Without --dpi the variable still holds 150, the default of the other commands. That is
        // why the flag decides: print then uses 300, and the range applies to a number the user
        // gave.
        if (dpiGiven && (dpi < kPdfMinDpi || dpi > kPdfMaxDpi)) {
            return UsageError("print takes --dpi from " + std::to_string(kPdfMinDpi) + " to " +
                              std::to_string(kPdfMaxDpi) + ", not " + std::to_string(dpi));
        }
        return Print(words[1], words[2], sheets, dpiGiven ? dpi : kPdfDpi);
    }
    return UsageError("unknown command '" + words[0] + "'");
}

// What is still buffered goes out here, and a full disk or a closed
// standard output must not pass for success.
int FinishOutput(int status) {
    // The error flag has to be read before fclose, which ends the stream. It shows writes that
    // failed earlier, while the result of fclose shows a failure of the last flush.
    const bool failed = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 || failed) {
        std::fputs("qmdtool: Cannot write to standard output\n", stderr);
        // An earlier failure keeps its own status; just a success is turned into a file error.
        return status == 0 ? kExitFile : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    return FinishOutput(Run(argc, argv));
}
