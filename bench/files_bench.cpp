// Reading and writing a drawing at the 65280-byte limit: through the byte
// reader and writer alone, and through LoadDrawing and SaveDrawing on a real
// file, which add the pieces, the checks and the safe replacement.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/harness/harness.h"
#include "platform/system/file.h"
#include "platform/system/memory.h"

namespace {

using Bytes = std::vector<BYTE>;

// Zero-fills a record of the given length, then sets only its kind, length, sheet 1 and the 1.0 at
// kReserved33. The length has to reach past every field written here, as nothing grows the vector.
Bytes Record(BYTE kind, std::uint16_t length) {
    Bytes r(length, 0);
    r[rec::kKind] = kind;
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kSheet, std::int16_t{1});
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    return r;
}

// Mixed kinds up to 65278 bytes, the most the buffer holds with its end
// byte; a text record takes up what is left.
Bytes FullBody() {
    const Bytes kinds[] = {
        Record(OB_LINE, rec::kPlainLength),
        Record(OB_RRECTANGLE, rec::kRRectLength),
        Record(OB_ARC, rec::kArcLength),
        Record(OB_TEXT, rec::kTextBaseLength + 20),
        Record(OB_BITMAP, rec::kBitmapBaseLength + 32),
    };
    const std::uint32_t full = kObjectBufferLimit - 2;
    Bytes body;
    for (int i = 0;; ++i) {
        const Bytes& r = kinds[i % 5];
        // Stops while a text record still fits: each pass leaves at least kTextBaseLength bytes
        // free, so the subtraction below cannot wrap or give a text shorter than its fixed part.
        if (body.size() + r.size() + rec::kTextBaseLength > full) {
            break;
        }
        body.insert(body.end(), r.begin(), r.end());
    }
    // Whatever remains goes into this one record, so the body ends at exactly 65278 bytes.
    const Bytes last = Record(OB_TEXT, static_cast<std::uint16_t>(full - body.size()));
    body.insert(body.end(), last.begin(), last.end());
    return body;
}

// The same records in the old layout, in a file of header format 2.
Bytes FullOldFile() {
    // The pointer pair copies exactly kSignatureOldLength bytes, without looking for a terminator.
    Bytes file(kSignatureV10, kSignatureV10 + kSignatureOldLength);
    Bytes header(hdr::kFormat2Extent, 0);
    rec::SetWord(header.data(), hdr::kHeaderLength, static_cast<std::uint16_t>(header.size()));
    header[hdr::kHeaderFormat] = 2;
    file.insert(file.end(), header.begin(), header.end());
    // Old lines: 35 bytes each, 71 once converted.
    Bytes line(oldrec::kMinLength, 0);
    line[rec::kKind] = 2;
    rec::SetWord(line.data(), rec::kLength, static_cast<std::uint16_t>(line.size()));
    // The length stands a second time in the last two bytes, at offset 33 of 35.
    rec::SetWord(line.data(), oldrec::kMinLength - 2, static_cast<std::uint16_t>(line.size()));
    // Counts the size after conversion, not the bytes in the file. The last line goes in at
    // converted = 65178, so 919 lines take 32165 bytes here and 65249 once converted; one more
    // would pass the limit.
    for (std::uint32_t converted = 0; converted + 71 + 2 <= kObjectBufferLimit; converted += 71) {
        file.insert(file.end(), line.begin(), line.end());
    }
    return file;
}

void BM_ReadDrawingBytes(benchmark::State& state) {
    const Bytes body = FullBody();
    const Bytes file =
        BuildDrawingFile(DocumentSettings{}, body.data(), static_cast<std::uint32_t>(body.size()));
    DrawingHeader header;
    Bytes records;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadDrawing(file.data(), static_cast<std::uint32_t>(file.size()),
                                             150, &header, &records));
        benchmark::DoNotOptimize(records.data());
    }
    // The rate counts the whole file, header included, while the build, load and save benchmarks
    // count only the record bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadDrawingBytes);

void BM_ConvertOldDrawingBytes(benchmark::State& state) {
    const Bytes file = FullOldFile();
    DrawingHeader header;
    Bytes records;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadDrawing(file.data(), static_cast<std::uint32_t>(file.size()),
                                             150, &header, &records));
    }
    // Counts the old bytes read, about half of the record bytes that conversion gives.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ConvertOldDrawingBytes);

void BM_BuildDrawingFile(benchmark::State& state) {
    const Bytes body = FullBody();
    for (auto _ : state) {
        // A new vector each time, so its allocation and release are part of the measured time.
        Bytes file = BuildDrawingFile(DocumentSettings{}, body.data(),
                                      static_cast<std::uint32_t>(body.size()));
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_BuildDrawingFile);

// A directory of its own for the files of one benchmark.
class TempDir {
  public:
    TempDir() {
        // mkdtemp overwrites the X's in place, so this must be a writable array. If it returns
        // null, the drawing goes straight into /tmp.
        char pattern[] = "/tmp/qmd_bench_XXXXXX";
        path_ = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempDir() {
        // rmdir takes only an empty directory, so the file goes first. The name must match the one
        // in File().
        unlink((path_ + "/full.qmd").c_str());
        rmdir(path_.c_str());
    }
    std::string File() const { return path_ + "/full.qmd"; }

  private:
    std::string path_;
};

// Copies the body into a block one byte longer, which leaves room for an end byte. The caller owns
// the handle and frees it with GlobalFree.
HGLOBAL BlockOf(const Bytes& body) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(body.size() + 1));
    std::memcpy(GlobalLock(h), body.data(), body.size());
    GlobalUnlock(h);
    return h;
}

void BM_LoadDrawing(benchmark::State& state) {
    harness::Start();
    TempDir dir;
    const Bytes body = FullBody();
    HGLOBAL buffer = BlockOf(body);
    OFSTRUCT of{dir.File()};
    if (SaveDrawing(HINSTANCE(), HWND(), buffer, static_cast<std::uint32_t>(body.size()), &of,
                    "full.qmd") != 1) {
        // A skipped state runs no iterations, so control falls through the loop to the clean-up
        // below and needs no return.
        state.SkipWithError("cannot write the drawing");
    }
    for (auto _ : state) {
        HGLOBAL loaded = LoadDrawing(HINSTANCE(), &of, "full.qmd");
        benchmark::DoNotOptimize(loaded);
        // Each load hands back a block of its own; freeing it here keeps memory flat over the
        // iterations, and the release is timed too.
        GlobalFree(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    GlobalFree(buffer);
    harness::Stop();
}
BENCHMARK(BM_LoadDrawing);

// Each save writes a new file, flushes it to the disk and renames it over
// the old one.
void BM_SaveDrawing(benchmark::State& state) {
    harness::Start();
    TempDir dir;
    const Bytes body = FullBody();
    HGLOBAL buffer = BlockOf(body);
    OFSTRUCT of{dir.File()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveDrawing(
            HINSTANCE(), HWND(), buffer, static_cast<std::uint32_t>(body.size()), &of, "full.qmd"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    GlobalFree(buffer);
    harness::Stop();
}
BENCHMARK(BM_SaveDrawing);

}  // namespace
