// Copy and paste between programs on a real X clipboard. The program, on a
// virtual display of its own (Xvfb, no window manager), opens a small
// drawing, selects it all and copies it. xclip, as any other program
// would, lists the types on offer and reads our records, the PNG and the
// SVG: the records are the selected ones byte for byte, the PNG is our
// bitmap rendering pixel for pixel, and the SVG, drawn by rsvg-convert, is
// the same picture. A second process (this test program again, told so by
// its environment) starts the program on the same display and pastes: it
// gets the records byte for byte, moved to its view's corner in whole snap
// steps. A PNG that xclip puts on the clipboard pastes in the first
// program as a bitmap object. Last the first program copies again and its
// frame window goes, as at the program's end: what it rendered then stays
// on the clipboard, read by xclip while this process lives, as a clipboard
// manager would take it over.
//
// Every step starts what it needs without waiting for it and then polls,
// tick by tick, for what must come of it, giving up after a generous time
// with a message that says what did not happen. While the program runs,
// the ticks come from a timer on its own loop, which also answers the
// other processes' clipboard requests; once it has ended, from a loop of
// the test's that pumps Qt's events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "clipboard/clipboard.h"
#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_clipboard.h"
#include "platform/system/clipboard.h"
#include "platform/system/memory.h"
#include "platform/windowing/window.h"
#include "resources/resources.h"
#include "shell/entry.h"
#include "state/app.h"
#include "tests/e2e/x_session.h"
#include "tests/panels/object_records.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;
using namespace e2e;
// The second program has steps of its own, each with the timeout above.
constexpr int kSecondInstanceTimeoutSeconds = 3 * kTimeoutSeconds;

constexpr const char* kPrivateType = "application/x-quillmar-v2";
constexpr const char* kPngType = "image/png";
constexpr const char* kSvgType = "image/svg+xml";

// Makes this program the pasting one; names the directory it writes what
// it pasted into.
constexpr const char* kSecondInstanceVariable = "QUILLMAR_CLIPBOARD_SECOND_INSTANCE";
constexpr const char* kPastedRecordsFile = "pasted.bin";
constexpr const char* kPastedStateFile = "pasted.txt";

Bytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The program on the display the environment names: Qt's X11 platform,
// and no session bus, which Qt would otherwise look for or have started.
void UseDisplay(const std::string& display, const std::filesystem::path& dir) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
}

struct Step {
    std::string what = {};  // what the step waits for, for the failure message
    // Run once as the step starts (posts a command, starts a program that
    // stays); returns why it could not, or empty.
    std::function<std::string()> act = nullptr;
    // A program the step runs to its end, its output into output; it must
    // exit with status 0. None when empty.
    std::function<std::vector<std::string>()> command = nullptr;
    std::filesystem::path output = {};
    int timeoutSeconds = kTimeoutSeconds;
    std::function<bool()> done = [] { return true; };
    // What was seen last, for the message when done never comes.
    std::function<std::string()> seen = nullptr;
    // Why done can no longer come, so the step fails at once; empty while
    // it still can.
    std::function<std::string()> hopeless = nullptr;
};

// Runs steps one after the other, a tick at a time: from the timer of a
// hidden window of its own while the program's loop runs, or from a loop
// that pumps Qt's events once it has ended. When the last step is done or
// one fails, it calls end.
class Script {
  public:
    Script(std::vector<Step> steps, std::filesystem::path scratch,
           std::function<void(const std::string&)> fail, std::function<void()> end)
        : steps_(std::move(steps)),
          scratch_(std::move(scratch)),
          fail_(std::move(fail)),
          end_(std::move(end)) {}
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script() {
        if (self_ == this) {
            self_ = nullptr;
        }
        if (window_ && IsWindow(window_)) {
            DestroyWindow(window_);
        }
    }

    void StartOnTimer() {
        self_ = this;
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.hInstance = HINSTANCE(1);
        wc.lpszClassName = "QuillmarClipboardTest";
        RegisterClass(&wc);
        window_ = CreateWindow("QuillmarClipboardTest", "", WS_OVERLAPPED, 0, 0, 1, 1, HWND(),
                               HMENU(), HINSTANCE(1), nullptr);
        SetTimer(window_, 1, kPollMs, nullptr);
    }

    void RunPumping() {
        while (!finished_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
            Tick();
            if (!finished_) {
                poll(nullptr, 0, kPollMs);
            }
        }
    }

    bool Finished() const { return finished_; }
    bool Failed() const { return failed_; }

  private:
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_TIMER && self_ != nullptr) {
            self_->Tick();
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

    void Tick() {
        if (finished_ || ticking_) {
            return;
        }
        ticking_ = true;
        TickStep();
        ticking_ = false;
    }

    void TickStep() {
        if (index_ == steps_.size()) {
            End();
            return;
        }
        Step& step = steps_[index_];
        const Clock::time_point now = Clock::now();
        const bool late = now - stepStart_ > std::chrono::seconds(step.timeoutSeconds);
        if (!started_) {
            started_ = true;
            stepStart_ = now;
            if (step.act) {
                if (const std::string why = step.act(); !why.empty()) {
                    Fail("cannot start the step for " + step.what + ": " + why);
                    return;
                }
            }
            args_ = step.command ? step.command() : std::vector<std::string>{};
            if (!args_.empty()) {
                errors_ = scratch_ / ("step" + std::to_string(index_) + ".err");
                std::string error;
                if (!child_.Start(args_, step.output, errors_, &error)) {
                    Fail(error + " (scripts/setup.sh installs it) for " + step.what);
                    return;
                }
            }
            return;
        }
        if (child_.Running()) {
            int status = -1;
            if (!child_.Ended(&status)) {
                if (late) {
                    Fail("timed out after " + Seconds(step.timeoutSeconds) + " waiting for " +
                         step.what + ": `" + Joined(args_) + "` did not end; its errors:\n" +
                         FileText(errors_));
                }
                return;
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                Fail("`" + Joined(args_) + "` " + Describe(status) + " while waiting for " +
                     step.what + "; its errors:\n" + FileText(errors_));
                return;
            }
        }
        if (!step.done()) {
            if (const std::string why = step.hopeless ? step.hopeless() : ""; !why.empty()) {
                Fail("waiting for " + step.what + " in vain: " + why);
                return;
            }
            if (late) {
                Fail("timed out after " + Seconds(step.timeoutSeconds) + " waiting for " +
                     step.what + (step.seen ? ": " + step.seen() : std::string()));
            }
            return;
        }
        ++index_;
        started_ = false;
    }

    void Fail(const std::string& message) {
        fail_(message);
        failed_ = true;
        End();
    }

    void End() {
        finished_ = true;
        child_.Stop();
        if (window_) {
            KillTimer(window_, 1);
        }
        if (end_) {
            end_();
        }
    }

    static inline Script* self_ = nullptr;
    std::vector<Step> steps_;
    std::filesystem::path scratch_;
    std::function<void(const std::string&)> fail_;
    std::function<void()> end_;
    std::size_t index_ = 0;
    bool started_ = false;
    bool ticking_ = false;
    Clock::time_point stepStart_ = {};
    Child child_;
    std::vector<std::string> args_;
    std::filesystem::path errors_;
    HWND window_;
    bool finished_ = false;
    bool failed_ = false;
};

// The program ends as it does when its frame goes.
void EndProgram() {
    if (app.hwndMain && IsWindow(app.hwndMain)) {
        DestroyWindow(app.hwndMain);
    } else {
        PostQuitMessage(0);
    }
}

// A copy of the object buffer's records, taken between two messages.
Bytes Records() {
    LockedBlock block(objects.hObjects);
    if (block.data() == nullptr) {
        return {};
    }
    const std::uint32_t used = std::min<std::uint32_t>(objects.objectBytesUsed, block.size());
    return Bytes(block.data(), block.data() + used);
}

// The whole clipData block, its end byte and what lies after it included.
Bytes ClipData() {
    LockedBlock block(objects.hClipboardData);
    return block.data() == nullptr ? Bytes() : Bytes(block.data(), block.data() + block.size());
}

// The records one by one.
std::vector<Bytes> Split(const Bytes& all) {
    std::vector<Bytes> out;
    std::size_t at = 0;
    while (at + rec::kMinLength <= all.size()) {
        const std::size_t length = rec::Length(all.data() + at);
        if (length < rec::kMinLength || at + length > all.size()) {
            break;
        }
        out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                         all.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return out;
}

// The records, then the end byte.
bool HoldsRecords(const Bytes& block, const Bytes& records) {
    return block.size() > records.size() &&
           std::equal(records.begin(), records.end(), block.begin()) &&
           block[records.size()] == OB_END;
}

// A message box of the program's, which would wait for someone to answer.
std::string MessageBoxOpen() {
    const HWND active = GetActiveWindow();
    const std::string caption = active ? GetWindowTextString(active) : std::string();
    return caption == "Quillmar - ERROR" || caption == "Quillmar - NOTE"
               ? "the program shows a message box \"" + caption + "\""
               : std::string();
}

// ---- The second program: paste, write down what came -------------------------

// Writes the buffer's records and, as text, what the paste position
// depends on.
std::string WritePasted(const std::filesystem::path& dir) {
    if (!WriteBytes(dir / kPastedRecordsFile, Records())) {
        return "cannot write " + (dir / kPastedRecordsFile).string();
    }
    std::ofstream state(dir / kPastedStateFile);
    // Nine digits give a float back exactly.
    char text[256];
    std::snprintf(text, sizeof text, "%d %d %d %d %.9g %.9g %.9g %.9g\n", view.scrollX,
                  view.scrollY, current.currentSheet, selection.selectedCount,
                  static_cast<double>(metrics.xScale), static_cast<double>(metrics.yScale),
                  static_cast<double>(settings.snapX), static_cast<double>(settings.snapY));
    state << text;
    return state ? std::string() : "cannot write " + (dir / kPastedStateFile).string();
}

int RunSecondInstance(const std::filesystem::path& dir) {
    static int argc = 1;
    static char name[] = "e2e_clipboard_x11_test";
    static char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramResources();

    std::vector<Step> steps;
    steps.push_back({
        .what = "the second program's frame and view",
        .done = [] { return app.hwndMain && app.hwndView && IsWindow(app.hwndView); },
    });
    steps.push_back({
        .what = "records pasted by Paste (command 203)",
        .act =
            [] {
                PostMessage(app.hwndMain, WM_COMMAND, 203, 0);
                return std::string();
            },
        .done = [] { return objects.objectBytesUsed > 0 && selection.selectedCount > 0; },
        .seen =
            [] {
                return std::to_string(objects.objectBytesUsed) + " bytes of records, " +
                       std::to_string(selection.selectedCount) + " selected";
            },
        .hopeless = MessageBoxOpen,
    });
    steps.push_back({
        .what = "the pasted records written down",
        .act = [dir] { return WritePasted(dir); },
    });
    std::string failure;
    Script script(
        std::move(steps), dir, [&failure](const std::string& m) { failure = m; }, EndProgram);
    script.StartOnTimer();
    const int code = QuillmarMain(HINSTANCE(1), HINSTANCE(), "", SW_SHOWNORMAL);
    // Ends as the program does, without the harness's reset: the desktop's
    // clipboard is the first program's, not this one's to touch.
    if (!script.Finished() || script.Failed()) {
        std::cerr << "the second program: "
                  << (script.Finished() ? failure : "its loop ended before the script") << "\n";
        return 1;
    }
    return code;
}

// ---- The first program -------------------------------------------------------------

// The drawing, in inches: a black rectangle with an ellipse inside it that
// inverts what lies below (white on the black), and a line below both.
// Everything on sheet 1, nothing selected, as a drawing file holds it.
Bytes Drawing() {
    Bytes box = panels_test::Record(OB_RECTANGLE, {0.5f, 0.5f, 1.5f, 1.25f});
    rec::SetWord(box.data(), rec::kBrush, static_cast<std::uint16_t>(BLACK_BRUSH));
    Bytes inverted = panels_test::Record(OB_ELLIPSE, {0.75f, 0.625f, 1.25f, 1.125f});
    rec::SetWord(inverted.data(), rec::kBrush, static_cast<std::uint16_t>(BLACK_BRUSH));
    rec::SetWord(inverted.data(), rec::kRop2, static_cast<std::uint16_t>(R2_NOT));
    const Bytes line = panels_test::Record(OB_LINE, {0.5f, 1.5f, 2.0f, 1.5f});
    Bytes all = box;
    all.insert(all.end(), inverted.begin(), inverted.end());
    all.insert(all.end(), line.begin(), line.end());
    return all;
}

// The same records as Select All leaves them.
Bytes Selected(const Bytes& records) {
    Bytes out;
    for (Bytes r : Split(records)) {
        rec::SetWord(r.data(), rec::kSelected, std::uint16_t{1});
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

int Trunc(float inches, float scale) {
    return static_cast<int>(std::trunc(static_cast<double>(inches) * static_cast<double>(scale)));
}

// The union of the records' boxes in device units, right and bottom
// exclusive, as both renderings and the selection's rectangle take it.
RECT UnitBox(const Bytes& records, float xScale, float yScale) {
    RECT all{0, 0, 0, 0};
    bool any = false;
    for (const Bytes& r : Split(records)) {
        const rec::FRect b = rec::GetRect(r.data(), rec::kBounds);
        const int top = Trunc(b.y1, yScale);
        const int bottom = Trunc(b.y2, yScale);
        const RECT box{Trunc(b.x1, xScale), std::min(top, bottom), Trunc(b.x2, xScale) + 1,
                       std::max(top, bottom) + 1};
        if (!any) {
            all = box;
            any = true;
            continue;
        }
        all.left = std::min(all.left, box.left);
        all.top = std::min(all.top, box.top);
        all.right = std::max(all.right, box.right);
        all.bottom = std::max(all.bottom, box.bottom);
    }
    return all;
}

// The pixels of a bitmap of ours.
harness::Image BitmapPixels(HBITMAP bitmap) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    harness::Image image = harness::SurfaceImage(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    return image;
}

// RenderClipboardBitmap of what the program holds now.
harness::Image RenderedBitmap() {
    const HBITMAP bitmap = RenderClipboardBitmap(objects.hClipboardData);
    if (!bitmap) {
        return {};
    }
    harness::Image image = BitmapPixels(bitmap);
    DeleteObject(bitmap);
    return image;
}

bool Black(std::uint32_t pixel) {
    const std::uint32_t r = (pixel >> 16) & 0xFF;
    const std::uint32_t g = (pixel >> 8) & 0xFF;
    const std::uint32_t b = pixel & 0xFF;
    return r + g + b < 3 * 128;
}

// A few pixels the drawing fixes in its bitmap rendering: the rectangle
// black, the ellipse's inversion white on it, the line black and the space
// beside them white. Empty when so, else the first that is not.
std::string DrawingPixelFault(const harness::Image& image, const Bytes& records) {
    const RECT box = UnitBox(records, metrics.xScale, metrics.yScale);
    const struct {
        float x, y;  // inches
        bool black;
        const char* what;
    } points[] = {
        {0.625f, 0.5625f, true, "the rectangle"},
        {1.0f, 0.875f, false, "the ellipse's middle"},
        {1.75f, 1.5f, true, "the line"},
        {1.75f, 1.0f, false, "beside the rectangle"},
    };
    for (const auto& p : points) {
        const int x = Trunc(p.x, metrics.xScale) - box.left;
        const int y = Trunc(p.y, metrics.yScale) - box.top;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
            return std::string(p.what) + " lies outside the bitmap";
        }
        if (Black(image.at(x, y)) != p.black) {
            return std::string(p.what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") is not " + (p.black ? "black" : "white");
        }
    }
    return {};
}

// How one image differs from the one it must equal; empty when every pixel
// is the same colour.
std::string ImageFault(const harness::Image& got, const harness::Image& want) {
    if (got.width <= 0 || got.height <= 0) {
        return "no image";
    }
    if (got.width != want.width || got.height != want.height) {
        return "the image is " + std::to_string(got.width) + " by " + std::to_string(got.height) +
               " pixels, not " + std::to_string(want.width) + " by " + std::to_string(want.height);
    }
    const harness::Difference d = harness::CompareImages(got, want, got.width, got.height);
    if (d.count == 0) {
        return {};
    }
    std::ostringstream s;
    s << d.count << " of " << got.pixels.size() << " pixels differ, the first (" << d.firstX << ", "
      << d.firstY << ") is 0x" << std::hex << (got.at(d.firstX, d.firstY) & 0xFFFFFF) << ", not 0x"
      << (want.at(d.firstX, d.firstY) & 0xFFFFFF);
    return s.str();
}

// How rsvg-convert's drawing of the SVG differs from the bitmap rendering
// it must equal, black or white after thresholding at half; empty when it
// does not. Edges rsvg-convert antialiases fall on the bitmap's side of
// the threshold, since the SVG outlines whole pixels.
std::string DrawingFault(const harness::Image& got, const harness::Image& want) {
    if (got.width <= 0 || got.height <= 0) {
        return "no image";
    }
    if (got.width != want.width || got.height != want.height) {
        return "the image is " + std::to_string(got.width) + " by " + std::to_string(got.height) +
               " pixels, not " + std::to_string(want.width) + " by " + std::to_string(want.height);
    }
    long count = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (Black(got.at(x, y)) == Black(want.at(x, y))) {
                continue;
            }
            if (count++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (count == 0) {
        return {};
    }
    std::ostringstream s;
    s << count << " of " << got.pixels.size() << " pixels differ, the first (" << firstX << ", "
      << firstY << ") is 0x" << std::hex << (got.at(firstX, firstY) & 0xFFFFFF) << ", not 0x"
      << (want.at(firstX, firstY) & 0xFFFFFF);
    return s.str();
}

// What another program reads off the clipboard, and what it must equal.
struct Expected {
    Bytes clipData;         // the whole block
    harness::Image bitmap;  // RenderClipboardBitmap of it
};

struct Plan {
    std::filesystem::path dir;  // scratch files
    Bytes drawing;              // the records of the file opened at start-up
    Bytes selected;             // the same, selected
    std::filesystem::path foreignPng;
    harness::Image foreign;  // the picture xclip offers
    Child xclipOwner;        // xclip while it owns the clipboard
    Bytes bitmapRecord;      // the picture pasted
    Expected copied;         // at the first Copy
    Expected copiedAgain;    // at the second, which the program's end hands over
    int renderRequests = 0;  // since the first Copy
};

std::vector<std::string> Xclip(const std::string& type) {
    return {"xclip", "-selection", "clipboard", "-t", type, "-o"};
}

int AllRenderRequests() {
    return harness::RenderRequests(app.privateClipboardFormat) +
           harness::RenderRequests(CF_BITMAP) + harness::RenderRequests(CF_METAFILEPICT);
}

// xclip lists the types on offer, reads our records, the PNG and the SVG,
// which rsvg-convert draws; each must be what the program holds. tag
// names the files.
void AddReadSteps(std::vector<Step>& steps, Plan& plan, const Expected& want,
                  const std::string& tag) {
    const std::filesystem::path targets = plan.dir / (tag + "-targets.txt");
    const std::filesystem::path records = plan.dir / (tag + ".bin");
    const std::filesystem::path png = plan.dir / (tag + ".png");
    const std::filesystem::path svg = plan.dir / (tag + ".svg");
    const std::filesystem::path drawn = plan.dir / (tag + "-svg.png");
    steps.push_back({
        .what = "xclip to list our types (" + tag + ")",
        .command = [] { return Xclip("TARGETS"); },
        .output = targets,
        .done =
            [targets, tag] {
                std::istringstream lines(FileText(targets));
                std::vector<std::string> types;
                for (std::string line; std::getline(lines, line);) {
                    types.push_back(line);
                }
                for (const char* type : {kPrivateType, kPngType, kSvgType}) {
                    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end())
                        << type << " is not among the types xclip lists (" << tag << "):\n"
                        << FileText(targets);
                }
                return true;
            },
    });
    steps.push_back({
        .what = "xclip to read our records (" + tag + ")",
        .command = [] { return Xclip(kPrivateType); },
        .output = records,
        .done =
            [records, &want, tag] {
                // The whole block: the records, the end byte, what follows.
                EXPECT_EQ(FileBytes(records), want.clipData) << tag;
                return true;
            },
    });
    steps.push_back({
        .what = "xclip to read the PNG (" + tag + ")",
        .command = [] { return Xclip(kPngType); },
        .output = png,
        .done =
            [png, &want, tag] {
                harness::Image image;
                EXPECT_TRUE(harness::ReadPng(png.string(), &image))
                    << "what xclip read as " << kPngType << " is no PNG (" << tag << ")";
                EXPECT_EQ(ImageFault(image, want.bitmap), "")
                    << "the PNG against our bitmap rendering (" << tag << ")";
                return true;
            },
    });
    steps.push_back({
        .what = "xclip to read the SVG (" + tag + ")",
        .command = [] { return Xclip(kSvgType); },
        .output = svg,
    });
    // On white, as the bitmap is: without a backdrop the SVG's inversions
    // would act on transparency.
    steps.push_back({
        .what = "rsvg-convert to draw the SVG (" + tag + ")",
        .command =
            [svg, drawn] {
                return std::vector<std::string>{"rsvg-convert", "-b",           "white",
                                                "-o",           drawn.string(), svg.string()};
            },
        .done =
            [drawn, &want, tag] {
                harness::Image image;
                EXPECT_TRUE(harness::ReadPng(drawn.string(), &image)) << tag;
                EXPECT_EQ(DrawingFault(image, want.bitmap), "")
                    << "the SVG as rsvg-convert draws it, against our bitmap rendering (" << tag
                    << ")";
                return true;
            },
    });
}

// What the second program wrote down about its paste.
struct Pasted {
    Bytes records;
    int scrollX = 0;
    int scrollY = 0;
    int sheet = 0;
    int selectedCount = 0;
    float xScale = 0;
    float yScale = 0;
    float snapX = 0;
    float snapY = 0;
};

bool ReadPasted(const std::filesystem::path& dir, Pasted* out) {
    out->records = FileBytes(dir / kPastedRecordsFile);
    std::istringstream in(FileText(dir / kPastedStateFile));
    std::string xs, ys, sx, sy;
    if (!(in >> out->scrollX >> out->scrollY >> out->sheet >> out->selectedCount >> xs >> ys >>
          sx >> sy)) {
        return false;
    }
    out->xScale = std::strtof(xs.c_str(), nullptr);
    out->yScale = std::strtof(ys.c_str(), nullptr);
    out->snapX = std::strtof(sx.c_str(), nullptr);
    out->snapY = std::strtof(sy.c_str(), nullptr);
    return true;
}

// The move Paste gives a group whose corner is at from, to a view whose
// corner is at to: toward it in whole snap steps of step units, rounded
// toward zero, in 16-bit arithmetic.
int SnappedMove(int to, int from, float snap, float scale) {
    const auto move = static_cast<std::int16_t>(to - from);
    const auto step = static_cast<std::int16_t>(Trunc(snap, scale));
    return step >= 1 ? static_cast<std::int16_t>(move / step * step) : move;
}

// The pasted records against the copied ones: the same bytes apart from
// what Paste changes (selected, the sheet, and bounds and frame moved by
// the snapped offset).
void ExpectPastedAsCopied(const Pasted& pasted, const Bytes& copied) {
    ASSERT_EQ(pasted.records.size(), copied.size()) << "the pasted records' bytes";
    EXPECT_EQ(pasted.selectedCount, static_cast<int>(Split(copied).size()));
    const RECT box = UnitBox(copied, pasted.xScale, pasted.yScale);
    const int moveX = SnappedMove(pasted.scrollX, box.left, pasted.snapX, pasted.xScale);
    const int moveY = SnappedMove(pasted.scrollY, box.top, pasted.snapY, pasted.yScale);
    const int stepX = Trunc(pasted.snapX, pasted.xScale);
    const int stepY = Trunc(pasted.snapY, pasted.yScale);
    // The drawing lies far enough from the corner for a move of whole steps.
    ASSERT_GE(stepX, 1);
    ASSERT_GE(stepY, 1);
    EXPECT_NE(moveX, 0);
    EXPECT_NE(moveY, 0);
    EXPECT_EQ(moveX % stepX, 0);
    EXPECT_EQ(moveY % stepY, 0);
    EXPECT_LT(std::abs(pasted.scrollX - box.left - moveX), stepX);
    EXPECT_LT(std::abs(pasted.scrollY - box.top - moveY), stepY);
    const float dx = static_cast<float>(moveX) / pasted.xScale;
    const float dy = static_cast<float>(moveY) / pasted.yScale;

    const std::vector<Bytes> got = Split(pasted.records);
    const std::vector<Bytes> want = Split(copied);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_EQ(got[i].size(), want[i].size());
        EXPECT_EQ(rec::GetUWord(got[i].data(), rec::kSelected), 1);
        EXPECT_EQ(rec::GetWord(got[i].data(), rec::kSheet), pasted.sheet);
        for (std::uint32_t field : {rec::kBounds, rec::kFrame}) {
            const rec::FRect was = rec::GetRect(want[i].data(), field);
            EXPECT_EQ(rec::GetRect(got[i].data(), field),
                      (rec::FRect{was.x1 + dx, was.y1 + dy, was.x2 + dx, was.y2 + dy}))
                << (field == rec::kBounds ? "bounds" : "frame");
        }
        Bytes a = got[i];
        Bytes b = want[i];
        for (Bytes* r : {&a, &b}) {
            rec::SetWord(r->data(), rec::kSelected, std::uint16_t{0});
            rec::SetWord(r->data(), rec::kSheet, std::uint16_t{0});
            rec::SetRect(r->data(), rec::kBounds, {});
            rec::SetRect(r->data(), rec::kFrame, {});
        }
        EXPECT_EQ(a, b) << "the bytes Paste leaves alone";
    }
}

// A picture as another program has it: black and white, lopsided so that
// a flip or a shift shows.
harness::Image ForeignPicture() {
    harness::Image image;
    image.width = 40;
    image.height = 24;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool black = x < 13 || y == 2 || (x == 37 && y > 15);
            image.pixels.push_back(black ? 0xFF000000u : 0xFFFFFFFFu);
        }
    }
    return image;
}

// A pasted picture's record: a bitmap object of the picture's size at the
// view's top-left unit, its bits the picture's (1 white, rows padded to 16
// bits).
void ExpectBitmapRecord(const Bytes& r, const harness::Image& picture, int scrollX, int scrollY) {
    const std::uint32_t rowBytes = static_cast<std::uint32_t>((picture.width + 15) / 16 * 2);
    const std::uint32_t s = rowBytes * static_cast<std::uint32_t>(picture.height);
    ASSERT_EQ(r.size(), 78 + s);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kKind), OB_BITMAP);
    EXPECT_EQ(rec::Length(r.data()), 78 + s);
    EXPECT_EQ(rec::GetUWord(r.data(), 76 + s), 78 + s);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kSelected), 1);
    EXPECT_EQ(rec::GetWord(r.data(), rec::kSheet), current.currentSheet);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kBmWidth), picture.width);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kBmHeight), picture.height);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kBmPlanes), 1);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kBmBitsPixel), 1);
    const int x = static_cast<WORD>(scrollX);
    const int y = static_cast<WORD>(scrollY);
    const rec::FRect place{static_cast<float>(x) / metrics.xScale,
                           static_cast<float>(y) / metrics.yScale,
                           static_cast<float>(x + picture.width) / metrics.xScale,
                           static_cast<float>(y + picture.height) / metrics.yScale};
    EXPECT_EQ(rec::GetRect(r.data(), rec::kFrame), place);
    EXPECT_EQ(rec::GetRect(r.data(), rec::kBounds), place);
    long wrong = 0;
    for (int py = 0; py < picture.height; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            const BYTE b = r[rec::kBits + static_cast<std::uint32_t>(py) * rowBytes +
                             static_cast<std::uint32_t>(px) / 8];
            const bool white = ((b >> (7 - px % 8)) & 1) != 0;
            wrong += white == Black(picture.at(px, py));
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the pasted bitmap that are not the picture's";
}

std::vector<Step> ProgramSteps(Plan& plan) {
    std::vector<Step> steps;
    steps.push_back({
        .what = "the drawing opened at start-up",
        .done = [&plan] { return app.hwndView && Records() == plan.drawing; },
        .seen = [] { return std::to_string(Records().size()) + " bytes of records"; },
        .hopeless = MessageBoxOpen,
    });
    steps.push_back({
        .what = "every object selected by Select All (command 205)",
        .act =
            [] {
                PostMessage(app.hwndMain, WM_COMMAND, 205, 0);
                return std::string();
            },
        .done = [&plan] { return Records() == plan.selected; },
        .seen = [] { return std::to_string(selection.selectedCount) + " selected"; },
    });
    // Delayed rendering: Copy only announces the formats.
    steps.push_back({
        .what = "the clipboard ours after Copy (command 202)",
        .act =
            [&plan] {
                plan.renderRequests = AllRenderRequests();
                PostMessage(app.hwndMain, WM_COMMAND, 202, 0);
                return std::string();
            },
        .done =
            [&plan] {
                if (GetClipboardOwner() != app.hwndMain ||
                    clipboard.clipDataSize != plan.selected.size()) {
                    return false;
                }
                plan.copied.clipData = ClipData();
                EXPECT_TRUE(HoldsRecords(plan.copied.clipData, plan.selected))
                    << "the records Copy holds";
                plan.copied.bitmap = RenderedBitmap();
                const RECT box = UnitBox(plan.selected, metrics.xScale, metrics.yScale);
                EXPECT_EQ(plan.copied.bitmap.width, box.right - box.left);
                EXPECT_EQ(plan.copied.bitmap.height, box.bottom - box.top);
                EXPECT_EQ(DrawingPixelFault(plan.copied.bitmap, plan.selected), "");
                EXPECT_EQ(AllRenderRequests(), plan.renderRequests)
                    << "rendered before anyone asked";
                return true;
            },
    });
    AddReadSteps(steps, plan, plan.copied, "copy");
    steps.push_back({
        .what = "each format rendered once, when xclip asked for it",
        .done =
            [&plan] {
                EXPECT_EQ(AllRenderRequests(), plan.renderRequests + 3);
                return true;
            },
    });
    steps.push_back({
        .what = "the second program to paste our records and end",
        .command =
            [] {
                std::error_code e;
                return std::vector<std::string>{
                    std::filesystem::read_symlink("/proc/self/exe", e).string()};
            },
        .output = plan.dir / "second.out",
        .timeoutSeconds = kSecondInstanceTimeoutSeconds,
        .done =
            [&plan] {
                Pasted pasted;
                EXPECT_TRUE(ReadPasted(plan.dir, &pasted))
                    << "what the second program wrote: " << FileText(plan.dir / kPastedStateFile);
                ExpectPastedAsCopied(pasted, plan.selected);
                return true;
            },
    });
    // xclip takes the clipboard over: we let go of our copy.
    steps.push_back({
        .what = "xclip to own the clipboard with a PNG",
        .act =
            [&plan] {
                plan.foreign = ForeignPicture();
                if (!harness::WritePng(plan.foreign, plan.foreignPng.string())) {
                    return "cannot write " + plan.foreignPng.string();
                }
                std::string error;
                // In the foreground, so that it can be stopped.
                if (!plan.xclipOwner.Start({"xclip", "-selection", "clipboard", "-t", kPngType,
                                            "-i", plan.foreignPng.string(), "-quiet"},
                                           plan.dir / "xclip-owner.out",
                                           plan.dir / "xclip-owner.err", &error)) {
                    return error + " (scripts/setup.sh installs it)";
                }
                return std::string();
            },
        .done =
            [] {
                if (GetClipboardOwner() || clipboard.clipDataSize != 0) {
                    return false;
                }
                const std::vector<std::string> types = harness::ClipboardMimeTypes();
                return std::find(types.begin(), types.end(), kPngType) != types.end();
            },
        .seen =
            [] {
                return std::string(GetClipboardOwner() ? "the program owns the clipboard"
                                                       : "the program no longer owns it") +
                       ", clipDataSize " + std::to_string(clipboard.clipDataSize);
            },
        .hopeless =
            [&plan] {
                int status = -1;
                return plan.xclipOwner.Ended(&status) ? "xclip " + Describe(status) + ": " +
                                                            FileText(plan.dir / "xclip-owner.err")
                                                      : std::string();
            },
    });
    steps.push_back({
        .what = "the PNG pasted as a bitmap object by Paste (command 203)",
        .act =
            [] {
                PostMessage(app.hwndMain, WM_COMMAND, 203, 0);
                return std::string();
            },
        .done =
            [&plan] {
                const std::vector<Bytes> records = Split(Records());
                if (records.size() != Split(plan.drawing).size() + 1) {
                    return false;
                }
                plan.bitmapRecord = records.back();
                ExpectBitmapRecord(plan.bitmapRecord, plan.foreign, view.scrollX, view.scrollY);
                EXPECT_EQ(selection.selectedCount, 1);
                plan.xclipOwner.Stop();
                return true;
            },
        .seen = [] { return std::to_string(Records().size()) + " bytes of records"; },
        .hopeless = MessageBoxOpen,
    });
    // What the program's end hands over, bitmap object and all.
    steps.push_back({
        .what = "the clipboard ours again after Select All and Copy",
        .act =
            [&plan] {
                plan.renderRequests = AllRenderRequests();
                PostMessage(app.hwndMain, WM_COMMAND, 205, 0);
                PostMessage(app.hwndMain, WM_COMMAND, 202, 0);
                return std::string();
            },
        .done =
            [&plan] {
                const Bytes records = Records();
                if (GetClipboardOwner() != app.hwndMain ||
                    clipboard.clipDataSize != records.size() ||
                    selection.selectedCount != static_cast<int>(Split(records).size())) {
                    return false;
                }
                plan.copiedAgain.clipData = ClipData();
                EXPECT_TRUE(HoldsRecords(plan.copiedAgain.clipData, records))
                    << "the records Copy holds";
                plan.copiedAgain.bitmap = RenderedBitmap();
                EXPECT_EQ(AllRenderRequests(), plan.renderRequests);
                return true;
            },
    });
    return steps;
}

TEST(ClipboardX11, CopyInOneProgramPasteInAnotherAndKeepItAfterTheCopierEnds) {
    const TempDir temp("quillmar_clipboard");
    const std::filesystem::path& dir = temp.path;
    if (dir.empty()) {
        FAIL() << "cannot make a temporary directory: " << std::strerror(errno);
    }
    // The printer, and so the device units, of the settings file, not of
    // this machine's user; the second program reads the same.
    std::ofstream(dir / "win.ini") << "[windows]\ndevice=PDF,pdf,FILE:\n";
    setenv("QUILLMAR_WININI", (dir / "win.ini").c_str(), 1);
    setenv(kSecondInstanceVariable, dir.c_str(), 1);

    Child xvfb;
    std::string error;
    const std::string display = StartXvfb(xvfb, dir / "xvfb.log", &error);
    if (display.empty()) {
        FAIL() << error;
    }
    UseDisplay(display, dir);

    Plan plan;
    plan.dir = dir;
    plan.foreignPng = dir / "foreign.png";
    plan.drawing = Drawing();
    plan.selected = Selected(plan.drawing);
    const std::filesystem::path drawingPath = dir / "copied.qmd";
    ASSERT_EQ(WriteDrawingFile(drawingPath.string(), DocumentSettings{}, plan.drawing.data(),
                               static_cast<std::uint32_t>(plan.drawing.size())),
              WriteError::None);
    {
        static int argc = 1;
        static char name[] = "e2e_clipboard_x11_test";
        static char* argv[] = {name, nullptr};
        QApplication qt(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        RegisterProgramResources();

        auto fail = [](const std::string& m) { ADD_FAILURE() << m; };
        Script running(ProgramSteps(plan), dir, fail, EndProgram);
        running.StartOnTimer();
        const int code =
            QuillmarMain(HINSTANCE(1), HINSTANCE(), drawingPath.c_str(), SW_SHOWNORMAL);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(running.Finished()) << "the program's loop ended before the script";

        if (running.Finished() && !running.Failed()) {
            // The program has ended; this process still serves what it
            // handed over.
            std::vector<Step> after;
            AddReadSteps(after, plan, plan.copiedAgain, "after-end");
            Script ended(std::move(after), dir, fail, nullptr);
            ended.RunPumping();
            EXPECT_FALSE(ended.Failed());
        }
        plan.xclipOwner.Stop();
        harness::Stop();
    }
    xvfb.Stop();
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* dir = std::getenv(kSecondInstanceVariable); dir != nullptr) {
        return RunSecondInstance(dir);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
