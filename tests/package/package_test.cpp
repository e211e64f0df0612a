// The desktop integration and the Debian package, checked with the tools a
// desktop and a Debian system use: desktop-file-validate, the MIME database
// as xdg-mime asks it, cpack, dpkg-deb, and the unpacked program started
// through its desktop file on a virtual display of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "files/drawing_file.h"
#include "tests/e2e/x_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Child;
using e2e::Clock;
using e2e::TempDir;

const fs::path kSource = QUILLMAR_SOURCE_DIR;
const fs::path kBuild = QUILLMAR_BUILD_DIR;
const fs::path kFixtures = fs::path(QUILLMAR_TEST_DATA) / "qmd";
constexpr const char* kMimeType = "application/x-quillmar-drawing";
// Packing and stripping a sanitizer build takes a while on a loaded machine.
constexpr int kPackageTimeoutSeconds = 240;

void Wait(int ms) {
    poll(nullptr, 0, ms);
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
    fs::path errPath;  // what a program it left running writes on
    bool Succeeded() const { return e2e::ExitCode(status) == 0; }
    std::string Why(const std::vector<std::string>& args) const {
        return e2e::Joined(args) + " " + e2e::Describe(status) + "\nstdout:\n" + out +
               "\nstderr:\n" + err;
    }
};

// Runs a command to its end, or stops it after the timeout; its output goes
// to files of the scratch directory, new ones for every command.
Ran RunCommand(const std::vector<std::string>& args, const fs::path& scratch,
               int timeoutSeconds = e2e::kTimeoutSeconds) {
    static int runs = 0;
    ++runs;
    Ran ran;
    const fs::path out = scratch / ("run" + std::to_string(runs) + ".out");
    const fs::path err = scratch / ("run" + std::to_string(runs) + ".err");
    ran.errPath = err;
    Child child;
    std::string error;
    if (!child.Start(args, out, err, &error)) {
        ran.err = error;
        return ran;
    }
    const Clock::time_point start = Clock::now();
    while (!child.Ended(&ran.status)) {
        if (Clock::now() - start > std::chrono::seconds(timeoutSeconds)) {
            child.Stop();
            ran.status = -1;
            ran.err = "(stopped after " + e2e::Seconds(timeoutSeconds) + ")\n";
            break;
        }
        Wait(e2e::kPollMs);
    }
    ran.out = e2e::FileText(out);
    ran.err += e2e::FileText(err);
    return ran;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// The value of one key of the desktop file's main group.
std::string DesktopKey(const std::string& text, const std::string& key) {
    std::smatch m;
    const std::regex line("(^|\n)" + key + "=([^\n]*)");
    return std::regex_search(text, m, line) ? m[2].str() : std::string();
}

TEST(DesktopFile, ValidatesAndOpensDrawingsOfOurType) {
    const TempDir temp("quillmar_package");
    ASSERT_FALSE(temp.path.empty()) << std::strerror(errno);
    const fs::path desktop = kSource / "packaging" / "quillmar.desktop";
    const std::vector<std::string> validate = {"desktop-file-validate", desktop};
    const Ran ran = RunCommand(validate, temp.path);
    EXPECT_TRUE(ran.Succeeded()) << ran.Why(validate);
    // Hints are advice; anything else it prints is an error or a warning.
    const std::regex notHint(": (error|warning):");
    EXPECT_FALSE(std::regex_search(ran.out + ran.err, notHint)) << ran.Why(validate);

    const std::string text = Bytes(desktop);
    EXPECT_EQ(DesktopKey(text, "Name"), "Quillmar");
    // %f: a file manager hands over one local path, never a URI.
    EXPECT_EQ(DesktopKey(text, "Exec"), "quillmar %f");
    EXPECT_EQ(DesktopKey(text, "MimeType"), std::string(kMimeType) + ";");
    EXPECT_EQ(DesktopKey(text, "Icon"), "quillmar");
    const std::string mime = Bytes(kSource / "packaging" / "quillmar-mime.xml");
    EXPECT_NE(mime.find("type=\"" + std::string(kMimeType) + "\""), std::string::npos)
        << "the MIME XML must define the type the desktop file opens";
}

struct FiletypeCase {
    const char* name;     // the file's name in the scratch directory
    const char* fixture;  // the fixture it copies, or null for the bytes below
    std::string_view bytes;
    const char* signature;  // what the fixture must start with
    bool ours;
};

using namespace std::string_view_literals;

const FiletypeCase kFiletypeCases[] = {
    {"drawing.qmd", "showcase.qmd", {}, kSignatureCurrent, true},
    {"DRAWING.QMD", "showcase.qmd", {}, kSignatureCurrent, true},
    // Without an extension the signature alone tells, in each generation.
    {"current", "every_kind.qmd", {}, kSignatureCurrent, true},
    {"v10", "v10_format1.qmd", {}, kSignatureV10, true},
    {"v10_current_header", "v10_format3.qmd", {}, kSignatureV10, true},
    {"v1x", "v1x_format2.qmd", {}, kSignatureV1x, true},
    {"notes.txt", nullptr, "Quillmar notes\nsecond line\n"sv, nullptr, false},
    {"notes", nullptr, "Quillmar notes\nsecond line\n"sv, nullptr, false},
    // The signature's last byte, 0x1A, belongs to it.
    {"almost", nullptr, "Quillmar Drawing\r\n-\0\3\0"sv, nullptr, false},
};

TEST(MimeType, XdgMimeKnowsDrawingsByNameAndBySignature) {
    const TempDir temp("quillmar_package");
    ASSERT_FALSE(temp.path.empty()) << std::strerror(errno);
    const fs::path home = temp.path / "home";
    const fs::path data = temp.path / "data";
    const fs::path files = temp.path / "files";
    for (const fs::path& dir : {home, data / "mime" / "packages", files}) {
        fs::create_directories(dir);
    }
    fs::copy_file(kSource / "packaging" / "quillmar-mime.xml",
                  data / "mime" / "packages" / "quillmar.xml");
    const std::vector<std::string> update = {"update-mime-database", data / "mime"};
    const Ran updated = RunCommand(update, temp.path);
    ASSERT_TRUE(updated.Succeeded()) << updated.Why(update);

    for (const FiletypeCase& c : kFiletypeCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.fixture ? Bytes(kFixtures / c.fixture) : std::string(c.bytes);
        if (c.signature) {
            ASSERT_EQ(bytes.rfind(c.signature, 0), 0u) << c.fixture << " is of another generation";
        }
        ASSERT_TRUE(Write(files / c.name, bytes));
        // A GNOME session has xdg-mime ask GIO, which reads the shared MIME
        // database of XDG_DATA_HOME and the system's.
        const std::vector<std::string> query = {"env",
                                                "HOME=" + home.string(),
                                                "XDG_DATA_HOME=" + data.string(),
                                                "XDG_CURRENT_DESKTOP=GNOME",
                                                "xdg-mime",
                                                "query",
                                                "filetype",
                                                files / c.name};
        const Ran ran = RunCommand(query, temp.path);
        ASSERT_TRUE(ran.Succeeded()) << ran.Why(query);
        const std::string type = Trimmed(ran.out);
        if (c.ours) {
            EXPECT_EQ(type, kMimeType);
        } else {
            EXPECT_NE(type, kMimeType);
            EXPECT_FALSE(type.empty()) << ran.Why(query);
        }
    }
}

// dpkg-deb's field, without the line end.
std::string Field(const fs::path& deb, const std::string& name, const fs::path& scratch) {
    const Ran ran = RunCommand({"dpkg-deb", "-f", deb, name}, scratch);
    return ran.Succeeded() ? Trimmed(ran.out) : std::string();
}

bool Gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(DebianPackage, BuildsUnpacksAndTheUnpackedProgramOpensADrawing) {
    const TempDir temp("quillmar_package");
    ASSERT_FALSE(temp.path.empty()) << std::strerror(errno);
    const fs::path& dir = temp.path;

    const std::vector<std::string> cpack = {
        CPACK_COMMAND, "-G", "DEB", "--config", kBuild / "CPackConfig.cmake", "-B", dir / "out"};
    const Ran packed = RunCommand(cpack, dir, kPackageTimeoutSeconds);
    ASSERT_TRUE(packed.Succeeded()) << packed.Why(cpack);
    fs::path deb;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "out")) {
        if (e.path().extension() == ".deb") {
            deb = e.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << "cpack made no .deb:\n" << packed.out;

    const Ran arch = RunCommand({"dpkg", "--print-architecture"}, dir);
    ASSERT_TRUE(arch.Succeeded()) << arch.err;
    EXPECT_EQ(Field(deb, "Package", dir), "quillmar");
    EXPECT_EQ(Field(deb, "Version", dir), QUILLMAR_VERSION);
    EXPECT_EQ(Field(deb, "Architecture", dir), Trimmed(arch.out));
    EXPECT_EQ(Field(deb, "Section", dir), "graphics");
    EXPECT_NE(Field(deb, "Maintainer", dir).find('@'), std::string::npos);
    EXPECT_FALSE(Field(deb, "Description", dir).empty());
    // The shared libraries found by dpkg-shlibdeps, and what is loaded
    // at run time by name.
    const std::string depends = Field(deb, "Depends", dir);
    for (const char* package : {"libc6", "libqt6widgets6", "libqt6gui6", "libfontconfig1",
                                "fonts-liberation", "fonts-dejavu-core", "fonts-urw-base35"}) {
        EXPECT_TRUE(
            std::regex_search(depends, std::regex(std::string("(^|, )") + package + "( \\(|,|$)")))
            << package << " missing from Depends: " << depends;
    }

    const fs::path root = dir / "root";
    const std::vector<std::string> unpack = {"dpkg", "-x", deb, root};
    const Ran unpacked = RunCommand(unpack, dir);
    ASSERT_TRUE(unpacked.Succeeded()) << unpacked.Why(unpack);
    const fs::path usr = root / "usr";
    std::vector<fs::path> expected = {
        "bin/quillmar", "bin/qmdtool", "share/applications/quillmar.desktop",
        "share/mime/packages/quillmar.xml", "share/icons/hicolor/scalable/apps/quillmar.svg"};
    for (const char* size : {"16", "24", "32", "48", "64", "128", "256"}) {
        expected.push_back(fs::path("share/icons/hicolor") / (std::string(size) + "x" + size) /
                           "apps/quillmar.png");
    }
    for (const fs::path& file : expected) {
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file << " is not in the package";
    }
    const fs::path desktop = usr / "share/applications/quillmar.desktop";
    const Ran valid = RunCommand({"desktop-file-validate", desktop}, dir);
    EXPECT_TRUE(valid.Succeeded()) << valid.out << valid.err;

    // The unpacked programs run on the system's libraries alone, from a
    // directory of their own, with a drawing whose path has blanks in it.
    const fs::path drawings = dir / "My drawings";
    const fs::path home = dir / "home";
    const fs::path runtime = dir / "runtime";
    fs::create_directories(drawings);
    fs::create_directories(home);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path drawing = drawings / "Site plan.qmd";
    fs::copy_file(kFixtures / "showcase.qmd", drawing);
    ASSERT_TRUE(Write(dir / "win.ini", "[windows]\ndevice=PDF,pdf,FILE:\n"));
    const char* path = std::getenv("PATH");
    const std::vector<std::string> environment = {
        "env", "-u", "LD_LIBRARY_PATH", "-C", drawings,
        "PATH=" + (usr / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
        "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_RUNTIME_DIR=" + runtime.string(), "QUILLMAR_WININI=" + (dir / "win.ini").string(),
        // No session bus: Qt and GIO would talk to the user's.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string()};

    std::vector<std::string> info = environment;
    info.insert(info.end(), {"QT_QPA_PLATFORM=offscreen", "qmdtool", "info", drawing});
    const Ran infoRan = RunCommand(info, dir);
    EXPECT_TRUE(infoRan.Succeeded()) << infoRan.Why(info);
    EXPECT_NE(infoRan.out.find("generation: current signature"), std::string::npos) << infoRan.out;

    Child xvfb;
    std::string error;
    const std::string display = e2e::StartXvfb(xvfb, dir / "xvfb.log", &error);
    ASSERT_FALSE(display.empty()) << error;
    // Started as a file manager starts it: GIO expands the desktop file's
    // Exec line with the drawing and finds the program on the PATH.
    std::vector<std::string> launch = environment;
    launch.insert(launch.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                 "QT_XCB_GL_INTEGRATION=none", "gio", "launch", desktop, drawing});
    const Ran launched = RunCommand(launch, dir);
    ASSERT_TRUE(launched.Succeeded()) << launched.Why(launch);

    // Only a drawing that was read puts its name in the title.
    const std::vector<std::string> search = {
        "env",         "DISPLAY=" + display,
        "xdotool",     "search",
        "--name",      "^Quillmar - .*/My drawings/Site plan\\.qmd$",
        "getwindowpid"};
    Ran found;
    const Clock::time_point start = Clock::now();
    while (!(found = RunCommand(search, dir)).Succeeded() &&
           Clock::now() - start < std::chrono::seconds(e2e::kTimeoutSeconds)) {
        Wait(100);
    }
    EXPECT_TRUE(found.Succeeded())
        << "no window titled with the drawing within " << e2e::Seconds(e2e::kTimeoutSeconds)
        << "; the program's output:\n"
        << e2e::FileText(launched.errPath);
    // GIO leaves the program to itself; it goes by the number its window
    // gives, and in any case with the display.
    const pid_t pid = static_cast<pid_t>(std::atoi(found.out.c_str()));
    if (found.Succeeded() && pid > 0) {
        kill(pid, SIGTERM);
        const Clock::time_point stop = Clock::now();
        while (!Gone(pid) && Clock::now() - stop < std::chrono::seconds(e2e::kTimeoutSeconds)) {
            Wait(e2e::kPollMs);
        }
        EXPECT_TRUE(Gone(pid)) << "the program did not end on SIGTERM";
    }
}

}  // namespace
