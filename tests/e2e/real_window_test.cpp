// The program in a real window on a virtual X display, driven by real key
// and pointer input from xdotool: the welcome window goes with a key, a
// drag draws a line with the start-up tool, a click selects it and a drag
// moves it. Then the record and the pixels, in the window's backing image
// and on the X server's screen, must show the line where the pointer put it.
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

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "platform/harness.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "view/handles.h"
#include "view/view_transform.h"

extern char** environ;

namespace {

constexpr UINT kPollMs = 20;
// Generous, so that a slow or loaded machine makes the test slower, not red.
constexpr int kTimeoutSeconds = 60;
constexpr DWORD kStepTimeoutMs = kTimeoutSeconds * 1000;

std::string TimeoutText() {
    return std::to_string(kTimeoutSeconds) + " s";
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A process started without waiting for it.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // False, with the reason, when it cannot be started (no such program).
    bool Start(const std::vector<std::string>& args, std::string* error,
               const posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, argv[0], actions, nullptr, argv.data(), environ);
        if (rc != 0) {
            pid_ = -1;
            *error = "cannot start " + args[0] + ": " + std::strerror(rc);
            return false;
        }
        status_ = -1;
        return true;
    }

    bool Running() const { return pid_ > 0; }

    // True once it has ended, with its wait status; never blocks.
    bool Ended(int* status) {
        if (pid_ <= 0) {
            *status = status_;
            return true;
        }
        int s = 0;
        const pid_t r = waitpid(pid_, &s, WNOHANG);
        if (r == 0) {
            return false;
        }
        status_ = r == pid_ ? s : -1;
        pid_ = -1;
        *status = status_;
        return true;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

std::string Describe(int status) {
    if (status == -1) {
        return "was lost";
    }
    if (WIFEXITED(status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
    }
    return "ended with wait status " + std::to_string(status);
}

int ExitCode(int status) {
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        s += (s.empty() ? "" : " ") + a;
    }
    return s;
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts Xvfb on a display it finds free; it writes the number to our pipe
// once it takes connections. Returns the display name, or empty and why.
std::string StartXvfb(Child& xvfb, const std::filesystem::path& log, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return {};
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool started = xvfb.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"},
                                    error, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        *error += " (scripts/setup.sh installs the xvfb package)";
        return {};
    }
    std::string number;
    int waited = 0;
    while (number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, kPollMs);
        char buf[32];
        const ssize_t n = r > 0 ? read(fds[0], buf, sizeof buf) : 0;
        if (r > 0 && n <= 0) {
            break;  // Xvfb ended before it took connections
        }
        number.append(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        waited += r > 0 ? 0 : static_cast<int>(kPollMs);
        if (waited > static_cast<int>(kStepTimeoutMs)) {
            break;
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        int status = -1;
        const bool ended = xvfb.Ended(&status);
        *error = "Xvfb did not report a display within " + TimeoutText() +
                 (ended ? " (it " + Describe(status) + ")" : std::string()) + "; its log:\n" +
                 FileText(log);
        return {};
    }
    return ":" + number.substr(0, number.find('\n'));
}

// A directory of the test's own, removed with everything in it.
struct TempDir {
    TempDir() {
        std::string name = (std::filesystem::temp_directory_path() / "quillmar_real_window_XXXXXX");
        if (mkdtemp(name.data()) != nullptr) {
            path = name;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::filesystem::path path;
};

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
        const bool started = child_.Start(args_, &error, &quiet);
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

struct Plan {
    HWND welcome;
    POINT pressToMove;
    POINT releaseMoved;
    std::vector<BYTE> drawn;
    std::vector<BYTE> moved;
    harness::Image backing;
    std::string screenFault = "no image of the screen yet";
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

TEST(RealWindow, DrawSelectAndMoveALineWithThePointer) {
    const TempDir temp;
    const std::filesystem::path& dir = temp.path;
    if (dir.empty()) {
        FAIL() << "cannot make a temporary directory: " << std::strerror(errno);
    }
    // The printer, and so the device units, of the settings file, not of
    // this machine's user.
    std::ofstream(dir / "win.ini") << "[windows]\ndevice=PDF,pdf,FILE:\n";
    setenv("QUILLMAR_WININI", (dir / "win.ini").c_str(), 1);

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
        }
        harness::Stop();
    }
    xvfb.Stop();
}

}  // namespace
