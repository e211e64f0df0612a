// The program in a real window on a virtual X display, driven by real key
// and pointer input from xdotool: the welcome window goes with a key, a
// drag draws a line with the start-up tool, a click selects it and a drag
// moves it. Then the rectangle tool is chosen from the toolbox's "Object"
// popup, a drag draws a rectangle, a click selects it, Edit > Rotate opens
// the value dialog and typed keys turn it by 30 degrees. The records and
// the pixels, in the window's backing image and on the X server's screen,
// must show the objects where the pointer and the keys put them. Then F3
// saves the drawing under a name typed into the Save dialog, File > New
// empties it and File > Open... with the name typed into the Open dialog
// brings it back: the same records and the same pixels as before the
// save, and a file in which the reader and qmdtool find the two objects.
// Last, F1 opens the help index in a window on the screen.
//
// The test starts its own Xvfb (no window manager) and its own Qt
// application on it, and runs the program's loop in-process. A timer of a
// hidden window of ours steps through the script: each step starts xdotool
// without waiting for it and then polls, tick by tick, for what the step
// must lead to, giving up after a generous time with a message that says
// what did not happen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/objects_window.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_menu.h"
#include "platform/harness/harness_system.h"
#include "platform/system/help.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "resources/file_dialogs.h"
#include "resources/resources.h"
#include "shell/entry.h"
#include "state/app.h"
#include "tests/e2e/x_session.h"
#include "tests/tools/tool_path.h"
#include "view/handles.h"
#include "view/view_modes.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

namespace {

using namespace e2e;

constexpr DWORD kStepTimeoutMs = kTimeoutSeconds * 1000;

std::string TimeoutText() {
    return Seconds(kTimeoutSeconds);
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The current directory for as long as it lives, the old one after.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path& dir) {
        std::error_code e;
        before_ = std::filesystem::current_path(e);
        if (!e) {
            std::filesystem::current_path(dir, e);
        }
        entered_ = !e;
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    ~InDirectory() {
        std::error_code ignored;
        if (!before_.empty()) {
            std::filesystem::current_path(before_, ignored);
        }
    }
    bool Entered() const { return entered_; }

  private:
    std::filesystem::path before_;
    bool entered_ = false;
};

// Runs a program to its end, its output and errors into a file. False,
// with why, when it cannot start or does not end within the timeout.
bool RunToEnd(const std::vector<std::string>& args, const std::filesystem::path& output,
              int* status, std::string* error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Child child;
    const bool started = child.Spawn(args, &actions, error);
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        return false;
    }
    for (int waited = 0; !child.Ended(status); waited += static_cast<int>(kPollMs)) {
        if (waited > static_cast<int>(kStepTimeoutMs)) {
            *error = "`" + Joined(args) + "` did not end within " + TimeoutText();
            return false;
        }
        poll(nullptr, 0, static_cast<int>(kPollMs));
    }
    return true;
}

// A copy of the object buffer's records, taken between two messages.
std::vector<BYTE> Records() {
    LockedBlock block(objects.hObjects);
    const std::uint32_t used = std::min<std::uint32_t>(objects.objectBytesUsed, block.size());
    if (block.data() == nullptr) {
        return {};
    }
    return std::vector<BYTE>(block.data(), block.data() + used);
}

bool OneLineRecord(const std::vector<BYTE>& r) {
    return r.size() == rec::kPlainLength && rec::Kind(r.data()) == OB_LINE &&
           rec::Length(r.data()) == rec::kPlainLength;
}

bool Tracking() {
    return tracking.trackStages != 0 || tracking.resizing != 0 || tracking.moving != 0 ||
           GetCapture() == app.hwndView;
}

// What the buffer and the drag in progress are, for a failure message.
std::string BufferState() {
    const std::vector<BYTE> r = Records();
    std::ostringstream s;
    s << r.size() << " bytes of records";
    if (r.size() >= rec::kMinLength) {
        const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
        s << ", the first of kind " << int{rec::Kind(r.data())} << ", selected "
          << rec::GetUWord(r.data(), rec::kSelected) << ", frame (" << f.x1 << ", " << f.y1 << ")-("
          << f.x2 << ", " << f.y2 << ") inches";
    }
    s << "; " << selection.selectedCount << " selected; tracking stages "
      << int{tracking.trackStages} << ", resizing " << tracking.resizing << ", moving "
      << tracking.moving << (GetCapture() == app.hwndView ? ", the view has the capture" : "");
    return s.str();
}

// The line's frame in device units.
struct Units {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

Units FrameUnits(const std::vector<BYTE>& r) {
    const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
    return {f.x1 * static_cast<double>(metrics.xScale), f.y1 * static_cast<double>(metrics.yScale),
            f.x2 * static_cast<double>(metrics.xScale), f.y2 * static_cast<double>(metrics.yScale)};
}

// Where the view shows a point in device units, in its client pixels.
int PixelX(double units) {
    return static_cast<int>(std::lround((units - view.scrollX) * view.viewScaleX));
}
int PixelY(double units) {
    return static_cast<int>(std::lround((units - view.scrollY) * view.viewScaleY));
}

// A place on the sheet in inches, as a point of the screen.
POINT ScreenAt(double inchX, double inchY) {
    POINT p{PixelX(inchX * metrics.xScale), PixelY(inchY * metrics.yScale)};
    ClientToScreen(app.hwndView, &p);
    return p;
}

// The view's pixels as the X server shows them.
harness::Image ScreenImageOfView() {
    POINT origin{0, 0};
    ClientToScreen(app.hwndView, &origin);
    RECT client;
    GetClientRect(app.hwndView, &client);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    const QImage shot = screen->grabWindow(0, origin.x, origin.y, client.right, client.bottom)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    harness::Image image;
    image.width = shot.width();
    image.height = shot.height();
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        image.pixels.insert(image.pixels.end(), line, line + shot.width());
    }
    return image;
}

struct Step {
    std::string what = {};  // what the step waits for, for the failure message
    // The xdotool command line, built when the step starts; none for a
    // step that only waits.
    std::function<std::vector<std::string>()> command = nullptr;
    // With repeat the command runs again until it exits with this status.
    int exitStatus = 0;
    bool repeat = false;
    std::function<bool()> done = [] { return true; };
    // What was seen last, for the message when done never comes.
    std::function<std::string()> seen = nullptr;
    // Why done can no longer come, so the step fails at once; empty while
    // it still can.
    std::function<std::string()> hopeless = nullptr;
};

// Runs the steps from the timer of a hidden window of its own, on the
// program's loop; ends the program when the last is done or one fails.
class Script {
  public:
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { self_ = this; }
    ~Script() { self_ = nullptr; }

    void Start() {
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.hInstance = HINSTANCE(1);
        wc.lpszClassName = "QuillmarRealWindowTest";
        RegisterClass(&wc);
        window_ = CreateWindow("QuillmarRealWindowTest", "", WS_OVERLAPPED, 0, 0, 1, 1, HWND(),
                               HMENU(), HINSTANCE(1), nullptr);
        SetTimer(window_, 1, kPollMs, nullptr);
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
        if (finished_) {
            return;
        }
        if (index_ == steps_.size()) {
            End();
            return;
        }
        Step& step = steps_[index_];
        const DWORD now = GetTickCount();
        if (!started_) {
            started_ = true;
            stepStart_ = now;
            if (!Spawn(step)) {
                return;
            }
        }
        int status = 0;
        if (child_.Running() && !child_.Ended(&status)) {
            if (now - stepStart_ > kStepTimeoutMs) {
                Fail("timed out after " + TimeoutText() + " waiting for " + step.what + ": `" +
                     Joined(args_) + "` did not end");
            }
            return;
        }
        if (!args_.empty() && ExitCode(status) != step.exitStatus) {
            if (!step.repeat) {
                Fail("`" + Joined(args_) + "` " + Describe(status) + " (expected " +
                     std::to_string(step.exitStatus) + ") while waiting for " + step.what);
                return;
            }
            if (now - stepStart_ > kStepTimeoutMs) {
                Fail("timed out after " + TimeoutText() + " waiting for " + step.what + ": `" +
                     Joined(args_) + "` still " + Describe(status));
                return;
            }
            Spawn(step);
            return;
        }
        args_.clear();
        if (!step.done()) {
            if (const std::string why = step.hopeless ? step.hopeless() : ""; !why.empty()) {
                Fail("waiting for " + step.what + " in vain: " + why);
                return;
            }
            if (now - stepStart_ > kStepTimeoutMs) {
                Fail("timed out after " + TimeoutText() + " waiting for " + step.what +
                     (step.seen ? ": " + step.seen() : std::string()));
            }
            return;
        }
        ++index_;
        started_ = false;
    }

    bool Spawn(const Step& step) {
        args_ = step.command ? step.command() : std::vector<std::string>{};
        if (args_.empty()) {
            return true;
        }
        // Only its exit status matters (search prints the windows it found).
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        std::string error;
        const bool started = child_.Spawn(args_, &quiet, &error);
        posix_spawn_file_actions_destroy(&quiet);
        if (!started) {
            Fail(error + " (scripts/setup.sh installs it) for " + step.what);
            return false;
        }
        return true;
    }

    void Fail(const std::string& message) {
        ADD_FAILURE() << message;
        failed_ = true;
        End();
    }

    // The program ends as it does when its frame goes.
    void End() {
        finished_ = true;
        child_.Stop();
        KillTimer(window_, 1);
        if (app.hwndMain && IsWindow(app.hwndMain)) {
            DestroyWindow(app.hwndMain);
        } else {
            PostQuitMessage(0);
        }
    }

    static inline Script* self_ = nullptr;
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    bool started_ = false;
    DWORD stepStart_ = 0;
    Child child_;
    std::vector<std::string> args_;
    HWND window_;
    bool finished_ = false;
    bool failed_ = false;
};

std::vector<std::string> Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return args;
}

std::vector<std::string> MoveTo(POINT p) {
    // The server takes xdotool's events in order, so a press after a move
    // is at the new place without waiting for the move.
    return {"mousemove", std::to_string(p.x), std::to_string(p.y)};
}

// Press at from, move there in a few steps, release.
std::vector<std::string> Drag(POINT from, POINT to) {
    std::vector<std::string> args = MoveTo(from);
    args.insert(args.end(), {"mousedown", "1"});
    constexpr int kMoves = 4;
    for (int i = 1; i <= kMoves; ++i) {
        const auto part = MoveTo(
            POINT{from.x + (to.x - from.x) * i / kMoves, from.y + (to.y - from.y) * i / kMoves});
        args.insert(args.end(), part.begin(), part.end());
    }
    args.insert(args.end(), {"mouseup", "1"});
    return Xdotool(args);
}

// The line's pixels in an image of the view: black on its row at the
// middle of each grid cell it crosses (clear of its handles), and white
// around the row it left (the grid dots lie on the grid points, the grid
// lines on whole inches, so neither is at those places). Empty when so,
// else the first pixel that is not.
std::string LinePixelFault(const harness::Image& image, const Units& now, const Units& before) {
    if (image.width <= 0 || image.height <= 0) {
        return "no image of the view";
    }
    const double cell = static_cast<double>(settings.gridX) * metrics.xScale;
    auto look = [&](const Units& line, int rowOffset, std::uint32_t want,
                    const char* place) -> std::string {
        const int row = PixelY(line.y1) + rowOffset;
        for (double x = line.x1 + 2.5 * cell; x < line.x2 - 2 * cell; x += cell) {
            const int column = PixelX(x);
            if (column < 0 || column >= image.width || row < 0 || row >= image.height) {
                return std::string(place) + " pixel (" + std::to_string(column) + ", " +
                       std::to_string(row) + ") lies outside the view";
            }
            const std::uint32_t got = image.at(column, row) & 0xFFFFFF;
            if (got != want) {
                std::ostringstream s;
                s << place << " pixel (" << column << ", " << row << ") is 0x" << std::hex << got
                  << ", not 0x" << want;
                return s.str();
            }
        }
        return {};
    };
    std::string fault = look(now, 0, kBlack, "the line's new");
    for (int d = -1; d <= 1 && fault.empty(); ++d) {
        fault = look(before, d, kWhite, "the line's old");
    }
    return fault;
}

// The pointer's plan, in inches on the sheet: all on snap points, so that
// snapping moves nothing by more than the pointer's own rounding. The line
// runs along a grid row between whole inches; the click and the press to
// move it lie far enough apart not to make a double click.
constexpr double kLineX1 = 1.5;
constexpr double kLineX2 = 3.0;
constexpr double kLineY = 2.375;
constexpr double kClickX = 2.0;
constexpr double kPressX = 2.5;
constexpr double kMoveX = 0.75;
constexpr double kMoveY = 0.5;

// The rectangle, well clear of the moved line, its edges on snap points
// but off the whole inches, where the grid lines are drawn. The click that
// selects it lands on its top edge, away from the drag's press.
constexpr double kRectX1 = 0.625;
constexpr double kRectY1 = 3.375;
constexpr double kRectX2 = 2.125;
constexpr double kRectY2 = 4.375;
constexpr double kRectClickX = 1.5;
constexpr int kRotateDegrees = 30;
constexpr const char* kValueCaption = "Quillmar - Enter value...";

// The drawing is saved under a name typed with real keys, shifted and not;
// the Save dialog gives it the extension, the Open dialog finds it without.
constexpr const char* kSaveCaption = "SaveAs...";
constexpr const char* kOpenCaption = "Open...";
constexpr const char* kDrawingName = "Drawing1";
constexpr const char* kDrawingFile = "Drawing1.QMD";
constexpr const char* kUntitledTitle = "Quillmar - (untitled)";
constexpr const char* kSavedTitle = "Quillmar - Drawing1.QMD";

// The records one by one.
std::vector<std::vector<BYTE>> Split(const std::vector<BYTE>& all) {
    std::vector<std::vector<BYTE>> out;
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

// The line, then a rectangle, and nothing else; the rectangle when so.
const std::vector<BYTE>* LineThenRectangle(const std::vector<std::vector<BYTE>>& records) {
    if (records.size() != 2 || !OneLineRecord(records[0]) ||
        records[1].size() != rec::kPlainLength || rec::Kind(records[1].data()) != OB_RECTANGLE) {
        return nullptr;
    }
    return &records[1];
}

// Every record and the drag in progress, for a failure message.
std::string RecordsState() {
    const std::vector<BYTE> all = Records();
    std::ostringstream s;
    s << all.size() << " bytes of records";
    for (const std::vector<BYTE>& r : Split(all)) {
        const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
        s << "; kind " << int{rec::Kind(r.data())} << ", selected "
          << rec::GetUWord(r.data(), rec::kSelected) << ", angle "
          << rec::GetWord(r.data(), rec::kAngle) << ", frame (" << f.x1 << ", " << f.y1 << ")-("
          << f.x2 << ", " << f.y2 << ") inches";
    }
    s << "; " << selection.selectedCount << " selected; tool " << current.currentKind
      << ", add mode " << modes.addMode << "; tracking stages " << int{tracking.trackStages}
      << ", resizing " << tracking.resizing << ", moving " << tracking.moving
      << (GetCapture() == app.hwndView ? ", the view has the capture" : "");
    return s.str();
}

POINT CentreOnScreen(HWND hwnd, const RECT& client) {
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(hwnd, &p);
    return p;
}

POINT CentreOf(const harness::QtMenuItem& item) {
    return {item.x + item.width / 2, item.y + item.height / 2};
}

// The item of the popup open on the screen that gives the command.
bool OpenPopupItem(UINT id, harness::QtMenuItem* found) {
    for (const harness::QtMenuItem& item : harness::OpenPopupItemsOnScreen()) {
        if (!item.separator && !item.submenu && item.id == id) {
            *found = item;
            return true;
        }
    }
    return false;
}

std::string OpenPopupState() {
    const std::vector<harness::QtMenuItem> items = harness::OpenPopupItemsOnScreen();
    if (items.empty()) {
        return harness::PopupMenuOpen() ? "a popup that is not a menu of ours is open"
                                        : "no popup is open";
    }
    std::string s = "the open popup shows";
    for (const harness::QtMenuItem& item : items) {
        s += " " + std::to_string(item.id) + (item.enabled ? "" : " (grayed)");
    }
    return s;
}

// The title of the frame's menu bar with this text, on the screen, as the
// bar lays it out.
bool MenuBarTitle(const QString& text, POINT* at) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* bar = top->isVisible() ? top->findChild<QMenuBar*>() : nullptr;
        if (bar == nullptr || !bar->isVisible()) {
            continue;
        }
        for (QAction* a : bar->actions()) {
            if (a->text() == text) {
                const QPoint p = bar->mapToGlobal(bar->actionGeometry(a).center());
                *at = POINT{p.x(), p.y()};
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> ClickAt(POINT p) {
    auto args = MoveTo(p);
    args.insert(args.end(), {"click", "1"});
    return Xdotool(args);
}

std::vector<std::string> ClickMenuBarTitle(const char* text) {
    POINT at{};
    if (!MenuBarTitle(QString::fromLatin1(text), &at)) {
        // Runs and fails, so that the step says what is missing.
        return {"false"};
    }
    return ClickAt(at);
}

// The value dialog while it is the active window, with the focus in its
// edit; empty otherwise.
HWND ValueDialog(HWND* edit) {
    const HWND dialog = GetActiveWindow();
    if (!dialog || GetWindowTextString(dialog) != kValueCaption) {
        return HWND();
    }
    *edit = GetFocus();
    return *edit && GetParent(*edit) == dialog ? dialog : HWND();
}

// The file dialog with this caption while it is the active window, with
// the focus in its name edit; empty otherwise.
HWND FileDialog(const char* caption, HWND* edit) {
    const HWND dialog = GetActiveWindow();
    if (!dialog || GetWindowTextString(dialog) != caption) {
        return HWND();
    }
    *edit = GetDlgItem(dialog, kFileNameEdit);
    return *edit && GetFocus() == *edit ? dialog : HWND();
}

std::string ActiveWindowState() {
    const HWND active = GetActiveWindow();
    return "the active window is \"" +
           (active ? GetWindowTextString(active) : std::string("none")) + "\"";
}

// The view painted through and through: nothing left to paint, no grid
// dots still to come.
bool ViewAtRest() {
    return !GetUpdateRect(app.hwndView, nullptr, FALSE) && gridDots.gridDotsPending == 0;
}

// How an image of the view differs from the one it must equal; empty when
// every pixel is the same.
std::string ImageFault(const harness::Image& got, const harness::Image& want) {
    if (got.width <= 0 || got.height <= 0) {
        return "no image of the view";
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
    s << d.count << " pixels differ, the first (" << d.firstX << ", " << d.firstY << ") is 0x"
      << std::hex << (got.at(d.firstX, d.firstY) & 0xFFFFFF) << ", not 0x"
      << (want.at(d.firstX, d.firstY) & 0xFFFFFF);
    return s.str();
}

// A point in device units.
struct UnitPoint {
    double x = 0;
    double y = 0;
};

// Turning about a centre in whole device units, each offset truncated.
POINT Turned(POINT centre, POINT p, double radians) {
    const double dx = static_cast<double>(p.x - centre.x);
    const double dy = static_cast<double>(p.y - centre.y);
    return {
        centre.x + static_cast<int>(std::trunc(dx * std::cos(radians) - dy * std::sin(radians))),
        centre.y + static_cast<int>(std::trunc(dy * std::cos(radians) + dx * std::sin(radians)))};
}

int Trunc(float inches, float scale) {
    return static_cast<int>(std::trunc(static_cast<double>(inches) * static_cast<double>(scale)));
}

double Radians(int degrees) {
    return degrees / 180.0 * 3.141592654;
}

// A frame's corners in device units, turned by the angle about the first.
std::array<POINT, 4> TurnedCorners(const Units& frame, int degrees) {
    const POINT first{static_cast<int>(std::trunc(frame.x1)),
                      static_cast<int>(std::trunc(frame.y1))};
    const int x2 = static_cast<int>(std::trunc(frame.x2));
    const int y2 = static_cast<int>(std::trunc(frame.y2));
    const double a = Radians(degrees);
    return {first, Turned(first, {x2, first.y}, a), Turned(first, {x2, y2}, a),
            Turned(first, {first.x, y2}, a)};
}

// What a turn of the selected rectangle alone must give: every point of it
// travels as its first frame corner does, turned about the centre of the
// selection's rectangle; its bounds are the box of the turned frame.
struct ExpectedTurn {
    Units frame;
    Units bounds;
};

ExpectedTurn Expected(const std::vector<BYTE>& before, int degrees) {
    const rec::FRect b = rec::GetRect(before.data(), rec::kBounds);
    const rec::FRect f = rec::GetRect(before.data(), rec::kFrame);
    const float xs = metrics.xScale;
    const float ys = metrics.yScale;
    // The selection's rectangle: right and bottom exclusive.
    const int left = Trunc(std::min(b.x1, b.x2), xs);
    const int right = Trunc(std::max(b.x1, b.x2), xs) + 1;
    const int top = Trunc(std::min(b.y1, b.y2), ys);
    const int bottom = Trunc(std::max(b.y1, b.y2), ys) + 1;
    const POINT centre{(left + right) / 2, (top + bottom) / 2};
    const POINT first{Trunc(f.x1, xs), Trunc(f.y1, ys)};
    const POINT moved = Turned(centre, first, Radians(degrees));
    const double dx = static_cast<double>(moved.x - first.x);
    const double dy = static_cast<double>(moved.y - first.y);
    ExpectedTurn e;
    e.frame = {f.x1 * static_cast<double>(xs) + dx, f.y1 * static_cast<double>(ys) + dy,
               f.x2 * static_cast<double>(xs) + dx, f.y2 * static_cast<double>(ys) + dy};
    const std::array<POINT, 4> c = TurnedCorners(e.frame, degrees);
    e.bounds = {static_cast<double>(c[0].x), static_cast<double>(c[0].y),
                static_cast<double>(c[0].x), static_cast<double>(c[0].y)};
    for (const POINT& p : c) {
        e.bounds.x1 = std::min(e.bounds.x1, static_cast<double>(p.x));
        e.bounds.y1 = std::min(e.bounds.y1, static_cast<double>(p.y));
        e.bounds.x2 = std::max(e.bounds.x2, static_cast<double>(p.x));
        e.bounds.y2 = std::max(e.bounds.y2, static_cast<double>(p.y));
    }
    return e;
}

Units BoundsUnits(const std::vector<BYTE>& r) {
    const rec::FRect b = rec::GetRect(r.data(), rec::kBounds);
    return {b.x1 * static_cast<double>(metrics.xScale), b.y1 * static_cast<double>(metrics.yScale),
            b.x2 * static_cast<double>(metrics.xScale), b.y2 * static_cast<double>(metrics.yScale)};
}

// Distance in pixels from a pixel to a segment between two pixels.
double Distance(double x, double y, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
}

// The turned rectangle in an image of the view: black within a pixel of
// each edge at a quarter and three quarters of its length (clear of the
// handles at the corners and the middles), and white where the unturned
// outline ran, at the middle of each grid cell along it, wherever that
// lies well clear of the turned outline and its handles. Empty when so,
// else the first pixel that is not.
std::string TurnedRectanglePixelFault(const harness::Image& image, const Units& turnedFrame,
                                      int degrees, const Units& unturned) {
    if (image.width <= 0 || image.height <= 0) {
        return "no image of the view";
    }
    const std::array<POINT, 4> c = TurnedCorners(turnedFrame, degrees);
    std::array<UnitPoint, 4> px;
    for (std::size_t i = 0; i < c.size(); ++i) {
        px[i] = {static_cast<double>(PixelX(static_cast<double>(c[i].x))),
                 static_cast<double>(PixelY(static_cast<double>(c[i].y)))};
    }
    auto inside = [&](int x, int y) {
        return x >= 0 && x < image.width && y >= 0 && y < image.height;
    };
    auto at = [&](int x, int y) { return image.at(x, y) & 0xFFFFFF; };
    for (std::size_t i = 0; i < px.size(); ++i) {
        const UnitPoint& a = px[i];
        const UnitPoint& b = px[(i + 1) % px.size()];
        for (const double t : {0.25, 0.75}) {
            const int x = static_cast<int>(std::lround(a.x + t * (b.x - a.x)));
            const int y = static_cast<int>(std::lround(a.y + t * (b.y - a.y)));
            bool black = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    black = black || (inside(x + dx, y + dy) && at(x + dx, y + dy) == kBlack);
                }
            }
            if (!black) {
                return "no black pixel within a pixel of (" + std::to_string(x) + ", " +
                       std::to_string(y) + ") on the turned rectangle's edge " + std::to_string(i);
            }
        }
    }
    // Handles reach a few pixels off the outline; keep well away.
    constexpr double kClear = 8.0;
    const double cellX = static_cast<double>(settings.gridX) * metrics.xScale;
    const double cellY = static_cast<double>(settings.gridY) * metrics.yScale;
    std::vector<UnitPoint> old;
    for (double x = unturned.x1 + cellX / 2; x < unturned.x2; x += cellX) {
        old.push_back({x, unturned.y1});
        old.push_back({x, unturned.y2});
    }
    for (double y = unturned.y1 + cellY / 2; y < unturned.y2; y += cellY) {
        old.push_back({unturned.x1, y});
        old.push_back({unturned.x2, y});
    }
    int looked = 0;
    for (const UnitPoint& u : old) {
        const int x = PixelX(u.x);
        const int y = PixelY(u.y);
        double nearest = 1e9;
        for (std::size_t i = 0; i < px.size(); ++i) {
            const UnitPoint& a = px[i];
            const UnitPoint& b = px[(i + 1) % px.size()];
            nearest = std::min(nearest, Distance(x, y, a.x, a.y, b.x, b.y));
        }
        if (nearest < kClear) {
            continue;
        }
        if (!inside(x, y)) {
            return "the unturned outline's pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") lies outside the view";
        }
        ++looked;
        if (at(x, y) != kWhite) {
            std::ostringstream s;
            s << "the unturned outline's pixel (" << x << ", " << y << ") is 0x" << std::hex
              << at(x, y) << ", not white";
            return s.str();
        }
    }
    // Most of the old outline lies clear of the new one at 30 degrees.
    if (looked < static_cast<int>(old.size()) / 2) {
        return "only " + std::to_string(looked) + " of " + std::to_string(old.size()) +
               " pixels of the unturned outline lie clear of the turned one";
    }
    return {};
}

struct Plan {
    HWND welcome;
    POINT pressToMove;
    POINT releaseMoved;
    std::vector<BYTE> drawn;
    std::vector<BYTE> moved;
    harness::Image backing;
    std::string screenFault = "no image of the screen yet";

    harness::QtMenuItem rectangleItem;
    harness::QtMenuItem rotateItem;
    harness::QtMenuItem undoItem;
    std::vector<BYTE> rectangle;  // as drawn and selected
    std::vector<BYTE> lineBeforeTurn;
    HWND valueDialog;
    HWND valueEdit;
    std::vector<std::vector<BYTE>> turned;
    std::string undoMenuText;
    harness::Image turnedBacking;
    std::string turnedScreenFault = "no image of the screen yet";

    std::filesystem::path drawingPath;  // where the Save dialog must put it
    harness::Image emptyBacking;        // the view before anything was drawn
    std::vector<BYTE> saved;            // the records at F3
    harness::Image savedBacking;
    harness::Image savedScreen;
    std::string titleBeforeSave;
    HWND saveDialog;
    HWND saveEdit;
    harness::QtMenuItem newItem;
    harness::QtMenuItem openItem;
    HWND openDialog;
    HWND openEdit;
    std::vector<std::string> openFiles;  // the Open dialog's file list
    std::string openDirectory;           // the directory it shows
    std::vector<BYTE> reopened;
    std::string viewFault = "no image of the view yet";
};

std::vector<Step> Steps(Plan& plan) {
    std::vector<Step> steps;
    steps.push_back({
        .what = "the welcome window on the screen",
        .command =
            [] {
                return Xdotool(
                    {"search", "--sync", "--onlyvisible", "--name", "^Welcome to Quillmar$"});
            },
        .done =
            [&plan] {
                // It holds the capture, so that a click anywhere closes it.
                plan.welcome = GetCapture();
                return plan.welcome && GetWindowTextString(plan.welcome) == "Welcome to Quillmar";
            },
    });
    steps.push_back({
        .what = "the frame on the screen",
        .command =
            [] {
                return Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quillmar - "});
            },
    });
    steps.push_back({
        .what = "the welcome window to close at a key",
        .command =
            [&plan] {
                RECT r;
                GetWindowRect(plan.welcome, &r);
                auto args = MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                args.insert(args.end(), {"key", "space"});
                return Xdotool(args);
            },
        .done = [&plan] { return !IsWindow(plan.welcome) && !GetCapture(); },
    });
    // Without a window manager nothing else takes the pointer once the
    // welcome window has left the screen.
    steps.push_back({
        .what = "the welcome window to leave the screen",
        .command =
            [] {
                return Xdotool({"search", "--onlyvisible", "--name", "^Welcome to Quillmar$"});
            },
        .exitStatus = 1,
        .repeat = true,
    });
    // What the view shows of an empty drawing, for New to come back to.
    steps.push_back({
        .what = "the view to paint the empty sheet",
        .done =
            [&plan] {
                if (!ViewAtRest()) {
                    return false;
                }
                plan.emptyBacking = harness::WindowImage(app.hwndView);
                return true;
            },
    });
    steps.push_back({
        .what = "a line record after a drag with the start-up tool",
        .command = [&plan] { return Drag(ScreenAt(kLineX1, kLineY), ScreenAt(kLineX2, kLineY)); },
        .done =
            [&plan] {
                plan.drawn = Records();
                return !Tracking() && OneLineRecord(plan.drawn);
            },
        .seen = BufferState,
    });
    steps.push_back({
        .what = "the line selected by a click",
        .command =
            [] {
                auto args = MoveTo(ScreenAt(kClickX, kLineY));
                args.insert(args.end(), {"click", "1"});
                return Xdotool(args);
            },
        .done =
            [] {
                const std::vector<BYTE> r = Records();
                return !Tracking() && OneLineRecord(r) && selection.selectedCount == 1 &&
                       rec::GetUWord(r.data(), rec::kSelected) == 1;
            },
        .seen = BufferState,
    });
    steps.push_back({
        .what = "the line's frame to move with a drag",
        .command =
            [&plan] {
                plan.pressToMove = ScreenAt(kPressX, kLineY);
                plan.releaseMoved = ScreenAt(kPressX + kMoveX, kLineY + kMoveY);
                return Drag(plan.pressToMove, plan.releaseMoved);
            },
        .done =
            [&plan] {
                plan.moved = Records();
                return !Tracking() && OneLineRecord(plan.moved) &&
                       rec::GetRect(plan.moved.data(), rec::kFrame) !=
                           rec::GetRect(plan.drawn.data(), rec::kFrame);
            },
        .seen = BufferState,
    });
    steps.push_back({
        .what = "the view to paint the moved line",
        .done =
            [&plan] {
                if (GetUpdateRect(app.hwndView, nullptr, FALSE)) {
                    return false;
                }
                plan.backing = harness::WindowImage(app.hwndView);
                return true;
            },
    });
    // Qt shows the backing image when it gets round to it: poll the screen.
    steps.push_back({
        .what = "the screen to show the moved line",
        .done =
            [&plan] {
                plan.screenFault = LinePixelFault(ScreenImageOfView(), FrameUnits(plan.moved),
                                                  FrameUnits(plan.drawn));
                return plan.screenFault.empty();
            },
        .seen = [&plan] { return plan.screenFault; },
    });

    // The tool from the toolbox: its left cell of the tool row pops up
    // "Object", whose items are the tools' pictures, with its corner at the
    // cell's centre, under the pointer. Pressed and released in two steps,
    // so that the release always comes with the popup open, as it does for
    // a user, and must choose nothing.
    steps.push_back({
        .what = "the \"Object\" popup after a press on the toolbox's tool menu cell",
        .command =
            [] {
                auto args = MoveTo(CentreOnScreen(app.hwndObjects, objectsWindow.layout.cells[2]));
                args.insert(args.end(), {"mousedown", "1"});
                return Xdotool(args);
            },
        .done =
            [&plan] {
                return OpenPopupItem(315, &plan.rectangleItem) && plan.rectangleItem.enabled;
            },
        .seen = OpenPopupState,
    });
    steps.push_back({
        .what = "the \"Object\" popup to stay open, nothing chosen, at the release",
        .command =
            [] {
                return Xdotool({"mouseup", "1"});
            },
        .done =
            [&plan] {
                return QGuiApplication::mouseButtons() == Qt::NoButton &&
                       OpenPopupItem(315, &plan.rectangleItem) && current.currentKind == OB_LINE;
            },
        .seen = [] { return OpenPopupState() + "; " + RecordsState(); },
        .hopeless =
            [] {
                return current.currentKind != OB_LINE
                           ? "the release chose tool " + std::to_string(current.currentKind)
                       : !harness::PopupMenuOpen() ? std::string("the release closed the popup")
                                                   : std::string();
            },
    });
    steps.push_back({
        .what = "the rectangle tool after a click on \"&Rectangle\" in the popup",
        .command = [&plan] { return ClickAt(CentreOf(plan.rectangleItem)); },
        .done =
            [&plan] {
                // 315 deselects everything (206) and turns add mode on.
                plan.lineBeforeTurn = Records();
                return !harness::PopupMenuOpen() && current.currentKind == OB_RECTANGLE &&
                       modes.addMode == 1 && modes.selectBoxMode == 0 &&
                       selection.selectedCount == 0 && OneLineRecord(plan.lineBeforeTurn) &&
                       rec::GetUWord(plan.lineBeforeTurn.data(), rec::kSelected) == 0;
            },
        .seen = [] { return OpenPopupState() + "; " + RecordsState(); },
    });
    steps.push_back({
        .what = "a rectangle record after a drag with the rectangle tool",
        .command = [] { return Drag(ScreenAt(kRectX1, kRectY1), ScreenAt(kRectX2, kRectY2)); },
        .done = [] { return !Tracking() && LineThenRectangle(Split(Records())) != nullptr; },
        .seen = RecordsState,
    });
    // A new object is not selected; Rotate turns the selection.
    steps.push_back({
        .what = "the rectangle selected by a click on its top edge",
        .command = [] { return ClickAt(ScreenAt(kRectClickX, kRectY1)); },
        .done =
            [&plan] {
                const auto records = Split(Records());
                const std::vector<BYTE>* r = LineThenRectangle(records);
                if (Tracking() || r == nullptr || selection.selectedCount != 1 ||
                    rec::GetUWord(r->data(), rec::kSelected) != 1) {
                    return false;
                }
                plan.rectangle = *r;
                return true;
            },
        .seen = RecordsState,
    });
    steps.push_back({
        .what = "the Edit menu after a click on its title, \"&Rotate...\" enabled",
        .command = [] { return ClickMenuBarTitle("&Edit"); },
        .done = [&plan] { return OpenPopupItem(220, &plan.rotateItem) && plan.rotateItem.enabled; },
        .seen = OpenPopupState,
    });
    steps.push_back({
        .what = "the value dialog, its edit focused, after a click on \"&Rotate...\"",
        .command = [&plan] { return ClickAt(CentreOf(plan.rotateItem)); },
        .done =
            [&plan] {
                plan.valueDialog = ValueDialog(&plan.valueEdit);
                return plan.valueDialog && !harness::PopupMenuOpen() &&
                       GetWindowTextString(plan.valueEdit) == "0";
            },
        .seen =
            [] {
                const HWND active = GetActiveWindow();
                return OpenPopupState() + "; the active window is \"" +
                       (active ? GetWindowTextString(active) : std::string("none")) + "\"";
            },
    });
    steps.push_back({
        .what = "the value dialog on the screen",
        .command =
            [] {
                return Xdotool({"search", "--sync", "--onlyvisible", "--name",
                                "^Quillmar - Enter value\\.\\.\\.$"});
            },
    });
    // The edit holds "0": select it all, then type over it.
    steps.push_back({
        .what = "the value dialog's edit to hold 30 after Ctrl+A, 3 and 0",
        .command =
            [] {
                return Xdotool({"key", "ctrl+a", "3", "0"});
            },
        .done =
            [&plan] {
                return IsWindow(plan.valueEdit) && GetWindowTextString(plan.valueEdit) == "30";
            },
        .seen =
            [&plan] {
                return IsWindow(plan.valueEdit)
                           ? "the edit holds \"" + GetWindowTextString(plan.valueEdit) + "\""
                           : std::string("the dialog is gone");
            },
    });
    steps.push_back({
        .what = "the value dialog to close at Enter and the rectangle to turn",
        .command =
            [] {
                return Xdotool({"key", "Return"});
            },
        .done =
            [&plan] {
                plan.turned = Split(Records());
                const std::vector<BYTE>* r = LineThenRectangle(plan.turned);
                return !IsWindow(plan.valueDialog) && r != nullptr &&
                       rec::GetWord(r->data(), rec::kAngle) != 0;
            },
        .seen =
            [&plan] {
                return (IsWindow(plan.valueDialog) ? "the dialog is open; " : "") + RecordsState();
            },
    });
    // What the user reads in the menu, not only what the program would put there.
    steps.push_back({
        .what = "the Edit menu again, its first item naming the turn",
        .command = [] { return ClickMenuBarTitle("&Edit"); },
        .done =
            [&plan] {
                plan.undoMenuText = UndoMenuText();
                return OpenPopupItem(200, &plan.undoItem) && plan.undoItem.enabled &&
                       plan.undoItem.text == plan.undoMenuText;
            },
        .seen =
            [&plan] {
                return OpenPopupState() + "; item 200 shows \"" + plan.undoItem.text +
                       "\", UndoMenuText() is \"" + UndoMenuText() + "\"";
            },
    });
    steps.push_back({
        .what = "the Edit menu to close at Escape",
        .command =
            [] {
                return Xdotool({"key", "Escape"});
            },
        .done = [] { return !harness::PopupMenuOpen(); },
        .seen = OpenPopupState,
    });
    steps.push_back({
        .what = "the view to paint the turned rectangle",
        .done =
            [&plan] {
                if (GetUpdateRect(app.hwndView, nullptr, FALSE)) {
                    return false;
                }
                plan.turnedBacking = harness::WindowImage(app.hwndView);
                return true;
            },
    });
    steps.push_back({
        .what = "the screen to show the turned rectangle",
        .done =
            [&plan] {
                const std::vector<BYTE>* r = LineThenRectangle(plan.turned);
                plan.turnedScreenFault =
                    r == nullptr ? "no rectangle"
                                 : TurnedRectanglePixelFault(ScreenImageOfView(), FrameUnits(*r),
                                                             rec::GetWord(r->data(), rec::kAngle),
                                                             FrameUnits(plan.rectangle));
                return plan.turnedScreenFault.empty();
            },
        .seen = [&plan] { return plan.turnedScreenFault; },
    });
    // The drawing as the user leaves it, for Open to bring back. Open
    // paints the whole view, and a paint starts the dotted grid lines at
    // its own top, so the view is painted whole here too: the Rotate
    // painted only the rectangle's area.
    steps.push_back({
        .what = "the view to paint the drawing whole before the save",
        .command =
            [] {
                InvalidateRect(app.hwndView, nullptr, TRUE);
                return std::vector<std::string>{};
            },
        .done =
            [&plan] {
                if (!ViewAtRest()) {
                    return false;
                }
                plan.saved = Records();
                plan.savedBacking = harness::WindowImage(app.hwndView);
                plan.titleBeforeSave = GetWindowTextString(app.hwndMain);
                return true;
            },
    });
    steps.push_back({
        .what = "the screen to show the view's backing image before the save",
        .done =
            [&plan] {
                plan.savedScreen = ScreenImageOfView();
                plan.viewFault = ImageFault(plan.savedScreen, plan.savedBacking);
                return plan.viewFault.empty();
            },
        .seen = [&plan] { return plan.viewFault; },
    });
    // Untitled: F3 asks for a name, offering the pattern, which names no file.
    steps.push_back({
        .what = "the Save dialog after F3, its edit focused on \"*.QMD\" and OK grayed",
        .command =
            [] {
                return Xdotool({"key", "F3"});
            },
        .done =
            [&plan] {
                plan.saveDialog = FileDialog(kSaveCaption, &plan.saveEdit);
                return plan.saveDialog && GetWindowTextString(plan.saveEdit) == "*.QMD" &&
                       !harness::ControlEnabled(GetDlgItem(plan.saveDialog, IDOK));
            },
        .seen =
            [&plan] {
                return ActiveWindowState() +
                       (plan.saveDialog
                            ? "; the edit holds \"" + GetWindowTextString(plan.saveEdit) + "\""
                            : std::string());
            },
    });
    steps.push_back({
        .what = "the Save dialog on the screen",
        .command =
            [] {
                return Xdotool(
                    {"search", "--sync", "--onlyvisible", "--name", "^SaveAs\\.\\.\\.$"});
            },
    });
    steps.push_back({
        .what = std::string("the Save dialog's edit to hold \"") + kDrawingName +
                "\", OK enabled, after typing it",
        .command =
            [] {
                return Xdotool({"type", kDrawingName});
            },
        .done =
            [&plan] {
                return IsWindow(plan.saveEdit) &&
                       GetWindowTextString(plan.saveEdit) == kDrawingName &&
                       harness::ControlEnabled(GetDlgItem(plan.saveDialog, IDOK));
            },
        .seen =
            [&plan] {
                return IsWindow(plan.saveEdit)
                           ? "the edit holds \"" + GetWindowTextString(plan.saveEdit) + "\""
                           : std::string("the dialog is gone");
            },
    });
    steps.push_back({
        .what = std::string("the Save dialog to close at Enter, ") + kDrawingFile +
                " written and the caption naming it",
        .command =
            [] {
                return Xdotool({"key", "Return"});
            },
        .done =
            [&plan] {
                std::error_code ignored;
                return !IsWindow(plan.saveDialog) &&
                       GetWindowTextString(app.hwndMain) == kSavedTitle &&
                       objects.documentDirty == 0 &&
                       std::filesystem::is_regular_file(plan.drawingPath, ignored);
            },
        .seen =
            [&plan] {
                std::error_code ignored;
                return std::string(IsWindow(plan.saveDialog) ? "the dialog is open; " : "") +
                       ActiveWindowState() + "; the caption is \"" +
                       GetWindowTextString(app.hwndMain) + "\", documentDirty " +
                       std::to_string(objects.documentDirty) + ", " + kDrawingFile +
                       (std::filesystem::exists(plan.drawingPath, ignored) ? " exists"
                                                                           : " does not exist");
            },
    });
    steps.push_back({
        .what = "the File menu after a click on its title, \"&New\" enabled",
        .command = [] { return ClickMenuBarTitle("&File"); },
        .done = [&plan] { return OpenPopupItem(100, &plan.newItem) && plan.newItem.enabled; },
        .seen = OpenPopupState,
    });
    // Saved, so New asks nothing; the view goes back to the empty sheet.
    steps.push_back({
        .what =
            "an empty drawing, untitled, as the view first showed it, after a click on \"&New\"",
        .command = [&plan] { return ClickAt(CentreOf(plan.newItem)); },
        .done =
            [&plan] {
                if (harness::PopupMenuOpen() || !Records().empty() ||
                    selection.selectedCount != 0 ||
                    GetWindowTextString(app.hwndMain) != kUntitledTitle || !ViewAtRest()) {
                    return false;
                }
                plan.viewFault = ImageFault(harness::WindowImage(app.hwndView), plan.emptyBacking);
                return plan.viewFault.empty();
            },
        .seen =
            [&plan] {
                return OpenPopupState() + "; " + RecordsState() + "; the caption is \"" +
                       GetWindowTextString(app.hwndMain) + "\"; " + ActiveWindowState() +
                       "; the view's backing image: " + plan.viewFault;
            },
    });
    steps.push_back({
        .what = "the screen to show the empty sheet",
        .done =
            [&plan] {
                plan.viewFault = ImageFault(ScreenImageOfView(), plan.emptyBacking);
                return plan.viewFault.empty();
            },
        .seen = [&plan] { return plan.viewFault; },
    });
    steps.push_back({
        .what = "the File menu again, \"&Open...\" enabled",
        .command = [] { return ClickMenuBarTitle("&File"); },
        .done = [&plan] { return OpenPopupItem(101, &plan.openItem) && plan.openItem.enabled; },
        .seen = OpenPopupState,
    });
    steps.push_back({
        .what = "the Open dialog, its edit focused on \"*.QMD\", after a click on \"&Open...\"",
        .command = [&plan] { return ClickAt(CentreOf(plan.openItem)); },
        .done =
            [&plan] {
                plan.openDialog = FileDialog(kOpenCaption, &plan.openEdit);
                if (!plan.openDialog || harness::PopupMenuOpen() ||
                    GetWindowTextString(plan.openEdit) != "*.QMD") {
                    return false;
                }
                plan.openFiles = harness::ListItemsUtf8(GetDlgItem(plan.openDialog, kFileList));
                plan.openDirectory =
                    GetWindowTextString(GetDlgItem(plan.openDialog, kFileDirectoryText));
                return true;
            },
        .seen =
            [&plan] {
                return OpenPopupState() + "; " + ActiveWindowState() +
                       (plan.openDialog
                            ? "; the edit holds \"" + GetWindowTextString(plan.openEdit) + "\""
                            : std::string());
            },
    });
    steps.push_back({
        .what = "the Open dialog on the screen",
        .command =
            [] {
                return Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Open\\.\\.\\.$"});
            },
    });
    steps.push_back({
        .what =
            std::string("the Open dialog's edit to hold \"") + kDrawingName + "\" after typing it",
        .command =
            [] {
                return Xdotool({"type", kDrawingName});
            },
        .done =
            [&plan] {
                return IsWindow(plan.openEdit) &&
                       GetWindowTextString(plan.openEdit) == kDrawingName;
            },
        .seen =
            [&plan] {
                return IsWindow(plan.openEdit)
                           ? "the edit holds \"" + GetWindowTextString(plan.openEdit) + "\""
                           : std::string("the dialog is gone");
            },
    });
    // The same records, the same name, and a view that cannot be told from
    // the one before the save.
    steps.push_back({
        .what = "the saved drawing back in the view, after Enter in the Open dialog",
        .command =
            [] {
                return Xdotool({"key", "Return"});
            },
        .done =
            [&plan] {
                plan.reopened = Records();
                if (IsWindow(plan.openDialog) || plan.reopened != plan.saved ||
                    GetWindowTextString(app.hwndMain) != kSavedTitle ||
                    objects.documentDirty != 0 || !ViewAtRest()) {
                    return false;
                }
                plan.viewFault = ImageFault(harness::WindowImage(app.hwndView), plan.savedBacking);
                return plan.viewFault.empty();
            },
        .seen =
            [&plan] {
                return std::string(IsWindow(plan.openDialog) ? "the dialog is open; " : "") +
                       ActiveWindowState() + "; " + RecordsState() + "; the caption is \"" +
                       GetWindowTextString(app.hwndMain) +
                       "\"; the view's backing image: " + plan.viewFault;
            },
    });
    steps.push_back({
        .what = "the screen to show the drawing as it did before the save",
        .done =
            [&plan] {
                plan.viewFault = ImageFault(ScreenImageOfView(), plan.savedScreen);
                return plan.viewFault.empty();
            },
        .seen = [&plan] { return plan.viewFault; },
    });
    // F1 opens the help index in a window of its own, on the screen.
    steps.push_back({
        .what = "the help window on the index after F1",
        .command =
            [] {
                return Xdotool({"key", "F1"});
            },
        .done =
            [] {
                return platform::test::HelpWindowOpen() &&
                       platform::test::HelpPageShown() == "index.html";
            },
        .seen =
            [] {
                return std::string(platform::test::HelpWindowOpen() ? "open" : "closed") +
                       ", showing \"" + platform::test::HelpPageShown() + "\"";
            },
    });
    steps.push_back({
        .what = "the help window on the screen",
        .command =
            [] {
                return Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Quillmar Help$"});
            },
    });
    return steps;
}

// Within two device units: the pointer's own rounding to units, and the
// truncation of snapped points.
constexpr double kUnitTolerance = 2.0;

// The nearest snap point to a value in device units.
double Snapped(double units, float snapInches, float scale) {
    const double step = static_cast<double>(snapInches) * scale;
    return std::round(units / step) * step;
}

// The line of qmdtool info's output about the object at index (from 1).
std::string InfoLine(const std::string& info, int index) {
    std::istringstream lines(info);
    const std::string start = std::to_string(index) + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) == 0) {
            return line;
        }
    }
    return {};
}

std::string InfoFrame(const std::vector<BYTE>& r) {
    const rec::FRect f = rec::GetRect(r.data(), rec::kFrame);
    char text[128];
    std::snprintf(text, sizeof text, " frame=%.4f,%.4f,%.4f,%.4f", static_cast<double>(f.x1),
                  static_cast<double>(f.y1), static_cast<double>(f.x2), static_cast<double>(f.y2));
    return text;
}

// The Save dialog wrote the drawing, and only it, into the directory the
// program started in; the file holds the records as they were, as the
// program's reader and qmdtool both see it.
void ExpectSavedAndOpenedAgain(const Plan& plan, const std::filesystem::path& drawingsDir,
                               const std::filesystem::path& scratch) {
    EXPECT_EQ(plan.titleBeforeSave, kUntitledTitle);
    EXPECT_EQ(plan.openDirectory, drawingsDir.string()) << "the Open dialog's directory";
    EXPECT_EQ(plan.openFiles, std::vector<std::string>{kDrawingFile})
        << "the Open dialog's file list";
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(drawingsDir, ignored)) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{kDrawingFile}) << "in " << drawingsDir;

    std::ifstream in(plan.drawingPath, std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    DrawingHeader header;
    std::vector<BYTE> body;
    EXPECT_EQ(ReadDrawing(file.data(), static_cast<std::uint32_t>(file.size()), metrics.logPixelsY,
                          &header, &body),
              DrawingError::None);
    EXPECT_EQ(header.generation, Generation::Current);
    EXPECT_EQ(body, plan.saved) << "the file's records";
    EXPECT_EQ(header.sheetCount, settings.sheetCount);
    EXPECT_EQ(header.sheetWidth, settings.sheetWidth);
    EXPECT_EQ(header.sheetHeight, settings.sheetHeight);
    EXPECT_EQ(header.gridX, settings.gridX);
    EXPECT_EQ(header.snapX, settings.snapX);

    const std::filesystem::path out = scratch / "qmdtool-info.txt";
    int status = -1;
    std::string error;
    if (!RunToEnd({tooltest::ToolPath(), "info", plan.drawingPath.string()}, out, &status,
                  &error)) {
        ADD_FAILURE() << error;
        return;
    }
    const std::string info = FileText(out);
    EXPECT_EQ(ExitCode(status), 0) << "qmdtool info " << Describe(status) << ":\n" << info;
    EXPECT_NE(info.find("generation: current signature"), std::string::npos) << info;
    // Two records of 71 bytes each: the line, then the rectangle turned by 30.
    EXPECT_NE(info.find("\nrecords: 2 (142 bytes)\n"), std::string::npos) << info;
    const auto records = Split(plan.saved);
    ASSERT_EQ(records.size(), 2u);
    const struct {
        int index;
        std::string start;
    } lines[] = {
        {1, "1 line length=71 sheet=1 angle=0 "},
        {2, "2 rectangle length=71 sheet=1 angle=" + std::to_string(kRotateDegrees) + " "},
    };
    for (const auto& want : lines) {
        const std::string line = InfoLine(info, want.index);
        EXPECT_EQ(line.rfind(want.start, 0), 0u) << "object " << want.index << ":\n" << info;
        const std::string frame = InfoFrame(records[static_cast<std::size_t>(want.index - 1)]);
        EXPECT_TRUE(line.size() >= frame.size() &&
                    line.compare(line.size() - frame.size(), frame.size(), frame) == 0)
            << "object " << want.index << " should end in" << frame << ":\n"
            << info;
    }
}

TEST(RealWindow, DrawMoveRotateSaveNewAndOpenWithThePointerAndKeys) {
    const TempDir temp("quillmar_real_window");
    const std::filesystem::path& dir = temp.path;
    if (dir.empty()) {
        FAIL() << "cannot make a temporary directory: " << std::strerror(errno);
    }
    // The printer, and so the device units, of the settings file, not of
    // this machine's user.
    std::ofstream(dir / "win.ini") << "[windows]\ndevice=PDF,pdf,FILE:\n";
    setenv("QUILLMAR_WININI", (dir / "win.ini").c_str(), 1);
    // The file dialogs start in the current directory: one of the test's
    // own, holding nothing but what the Save dialog writes.
    const TempDir drawings("quillmar_real_window");
    if (drawings.path.empty()) {
        FAIL() << "cannot make a temporary directory: " << std::strerror(errno);
    }
    const InDirectory inDrawings(drawings.path);
    if (!inDrawings.Entered()) {
        FAIL() << "cannot change into " << drawings.path;
    }
    const std::filesystem::path drawingsDir = std::filesystem::current_path();

    Child xvfb;
    std::string error;
    const std::string display = StartXvfb(xvfb, dir / "xvfb.log", &error);
    if (display.empty()) {
        FAIL() << error;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    // No session bus: Qt would talk to the user's, or have one started for
    // the new display.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);

    Plan plan;
    plan.drawingPath = drawingsDir / kDrawingFile;
    {
        static int argc = 1;
        static char name[] = "e2e_real_window_test";
        static char* argv[] = {name, nullptr};
        QApplication qt(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        RegisterProgramResources();

        Script script(Steps(plan));
        script.Start();
        const int code = QuillmarMain(HINSTANCE(1), HINSTANCE(), "", SW_SHOWNORMAL);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(script.Finished()) << "the program's loop ended before the script";

        if (script.Finished() && !script.Failed()) {
            // The line starts and ends where the pointer pressed and let go.
            const Units drawn = FrameUnits(plan.drawn);
            EXPECT_NEAR(drawn.x1, kLineX1 * metrics.xScale, kUnitTolerance);
            EXPECT_NEAR(drawn.x2, kLineX2 * metrics.xScale, kUnitTolerance);
            EXPECT_NEAR(drawn.y1, kLineY * metrics.yScale, kUnitTolerance);
            EXPECT_NEAR(drawn.y2, kLineY * metrics.yScale, kUnitTolerance);

            // It moved as far as the pointer did, snapped to the grid.
            const Units moved = FrameUnits(plan.moved);
            const double pointerX =
                (plan.releaseMoved.x - plan.pressToMove.x) / static_cast<double>(view.viewScaleX);
            const double pointerY =
                (plan.releaseMoved.y - plan.pressToMove.y) / static_cast<double>(view.viewScaleY);
            const double dx = Snapped(pointerX, settings.snapX, metrics.xScale);
            const double dy = Snapped(pointerY, settings.snapY, metrics.yScale);
            EXPECT_NEAR(moved.x1 - drawn.x1, dx, kUnitTolerance);
            EXPECT_NEAR(moved.x2 - drawn.x2, dx, kUnitTolerance);
            EXPECT_NEAR(moved.y1 - drawn.y1, dy, kUnitTolerance);
            EXPECT_NEAR(moved.y2 - drawn.y2, dy, kUnitTolerance);
            EXPECT_EQ(rec::GetUWord(plan.moved.data(), rec::kSelected), 1);
            EXPECT_EQ(rec::GetWord(plan.moved.data(), rec::kAngle), 0);

            EXPECT_EQ(LinePixelFault(plan.backing, moved, drawn), "")
                << "in the view's backing image";
            EXPECT_EQ(plan.screenFault, "") << "on the screen";

            // The rectangle spans the drag, snapped, and starts unturned.
            const Units rectangle = FrameUnits(plan.rectangle);
            EXPECT_NEAR(rectangle.x1, kRectX1 * metrics.xScale, kUnitTolerance);
            EXPECT_NEAR(rectangle.y1, kRectY1 * metrics.yScale, kUnitTolerance);
            EXPECT_NEAR(rectangle.x2, kRectX2 * metrics.xScale, kUnitTolerance);
            EXPECT_NEAR(rectangle.y2, kRectY2 * metrics.yScale, kUnitTolerance);
            EXPECT_EQ(rec::GetWord(plan.rectangle.data(), rec::kAngle), 0);

            // Turned about the selection's centre: its first corner went
            // round it, the rest followed, the bounds hold the turned frame.
            const std::vector<BYTE>* turned = LineThenRectangle(plan.turned);
            EXPECT_NE(turned, nullptr);
            if (turned != nullptr) {
                EXPECT_EQ(rec::GetWord(turned->data(), rec::kAngle), kRotateDegrees);
                EXPECT_EQ(rec::GetUWord(turned->data(), rec::kSelected), 1);
                const ExpectedTurn want = Expected(plan.rectangle, kRotateDegrees);
                const Units frame = FrameUnits(*turned);
                EXPECT_NEAR(frame.x1, want.frame.x1, kUnitTolerance);
                EXPECT_NEAR(frame.y1, want.frame.y1, kUnitTolerance);
                EXPECT_NEAR(frame.x2, want.frame.x2, kUnitTolerance);
                EXPECT_NEAR(frame.y2, want.frame.y2, kUnitTolerance);
                const Units bounds = BoundsUnits(*turned);
                EXPECT_NEAR(bounds.x1, want.bounds.x1, kUnitTolerance);
                EXPECT_NEAR(bounds.y1, want.bounds.y1, kUnitTolerance);
                EXPECT_NEAR(bounds.x2, want.bounds.x2, kUnitTolerance);
                EXPECT_NEAR(bounds.y2, want.bounds.y2, kUnitTolerance);
                // The frame keeps its size: only the angle turns it.
                EXPECT_NEAR(frame.x2 - frame.x1, rectangle.x2 - rectangle.x1, kUnitTolerance);
                EXPECT_NEAR(frame.y2 - frame.y1, rectangle.y2 - rectangle.y1, kUnitTolerance);

                EXPECT_EQ(
                    TurnedRectanglePixelFault(plan.turnedBacking, frame, kRotateDegrees, rectangle),
                    "")
                    << "in the view's backing image";
                EXPECT_EQ(plan.turnedScreenFault, "") << "on the screen";
            }
            // The line was not selected, so the turn left it alone.
            EXPECT_TRUE(!plan.turned.empty() && plan.turned[0] == plan.lineBeforeTurn);
            EXPECT_EQ(rec::GetRect(plan.lineBeforeTurn.data(), rec::kFrame),
                      rec::GetRect(plan.moved.data(), rec::kFrame));

            EXPECT_EQ(plan.undoMenuText, "&Undo Rotate\tAlt+BkSp");
            EXPECT_EQ(plan.undoItem.text, plan.undoMenuText) << "as the Edit menu shows it";

            ExpectSavedAndOpenedAgain(plan, drawingsDir, dir);
        }
        harness::Stop();
    }
    xvfb.Stop();
}

}  // namespace
