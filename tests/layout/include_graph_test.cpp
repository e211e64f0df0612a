// The include graph of the source tree: the program's parts never include
// the frame (shell/), the shared state (state/) sits on the platform alone,
// the program never includes Qt (only the platform, main.cpp and the
// tests, benchmarks and fuzz targets do), the platform's rooms never
// include the test harness or the program, and every quoted include names
// a file that exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;  // relative to the source root
    int line = 0;
    std::string target;  // what is between the quotes or the brackets
    bool angled = false;
};

bool Under(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return path.rfind(folder + "/", 0) == 0; });
}

// Top-level folders that are not the program; every other folder is, so a
// new part is checked without being listed here. Files at the top
// (main.cpp) are entry points.
const std::vector<std::string> kNotProgram = {"platform", "tests", "bench", "fuzz"};
const std::vector<std::string> kPlatformRooms = {"platform/windowing", "platform/drawing",
                                                 "platform/system"};

bool InProgram(const std::string& path) {
    const std::size_t slash = path.find('/');
    return slash != std::string::npos && std::find(kNotProgram.begin(), kNotProgram.end(),
                                                   path.substr(0, slash)) == kNotProgram.end();
}

bool BelowShell(const std::string& path) {
    return InProgram(path) && !Under(path, {"shell"});
}

// Qt's headers: <QWidget>, <QtGui/QImage>, and the lower-case <qstring.h>.
bool IsQtHeader(const std::string& target) {
    static const std::regex kQt(R"(^(Qt\w*/)?Q\w+$|^q\w+\.h$|^Qt\w*/.*)");
    return std::regex_match(target, kQt);
}

// A quoted target as a path from the root: "../shell/frame.h" from
// view/x.cpp is shell/frame.h.
std::string FromRoot(const std::string& file, const std::string& target) {
    if (target.rfind("./", 0) != 0 && target.rfind("../", 0) != 0) {
        return target;
    }
    return (fs::path(file).parent_path() / target).lexically_normal().generic_string();
}

// What is wrong with one include, or empty. A quoted target comes as a path
// from the root; exists tells whether it is a file of the tree.
std::string Fault(const Include& inc, bool exists) {
    if (inc.angled) {
        return IsQtHeader(inc.target) && InProgram(inc.file) ? "the program includes Qt" : "";
    }
    if (!exists) {
        return "no such file";
    }
    if (BelowShell(inc.file) && Under(inc.target, {"shell"})) {
        return "includes the frame from below it";
    }
    if (Under(inc.file, {"state"}) && !Under(inc.target, {"state", "platform"})) {
        return "the shared state includes a part of the program";
    }
    if (Under(inc.file, kPlatformRooms) && !Under(inc.target, {"platform"})) {
        return "the platform includes the program";
    }
    if ((Under(inc.file, kPlatformRooms) || InProgram(inc.file)) &&
        Under(inc.target, {"platform/harness"})) {
        return "includes the test harness";
    }
    return {};
}

std::vector<Include> IncludesOf(const fs::path& root, const fs::path& file) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    int line = 0;
    const std::string relative = fs::relative(file, root).generic_string();
    while (std::getline(in, text)) {
        ++line;
        std::smatch m;
        if (std::regex_search(text, m, kInclude)) {
            out.push_back({relative, line, m[2].str(), m[1].str() == "<"});
        }
    }
    return out;
}

// A quoted include as the compiler finds it: from the root, or beside the
// file; the path from the root, and whether it is there.
std::string Resolved(const fs::path& root, const Include& inc, bool* exists) {
    const std::string fromRoot = FromRoot(inc.file, inc.target);
    if (fromRoot == inc.target && fs::exists(root / inc.target)) {
        *exists = true;
        return inc.target;
    }
    const std::string beside =
        (fs::path(inc.file).parent_path() / inc.target).lexically_normal().generic_string();
    *exists = fs::exists(root / beside);
    return beside;
}

TEST(IncludeGraph, EveryIncludeOfTheTreePointsDown) {
    const fs::path root = QUILLMAR_SOURCE_DIR;
    std::vector<std::string> faults;
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "build" || name.front() == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) {
            continue;
        }
        ++files;
        for (const Include& inc : IncludesOf(root, it->path())) {
            Include resolved = inc;
            bool exists = true;
            if (!inc.angled) {
                resolved.target = Resolved(root, inc, &exists);
            }
            const std::string fault = Fault(resolved, exists);
            if (!fault.empty()) {
                faults.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + inc.target +
                                 ": " + fault);
            }
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found at " << root;
    std::string all;
    for (const std::string& f : faults) {
        all += f + "\n";
    }
    EXPECT_TRUE(faults.empty()) << all;
}

// Each rule catches what it is for, so a tree without faults means
// something.
TEST(IncludeGraph, EachRuleFindsItsFault) {
    struct Case {
        Include inc;
        bool exists;
        const char* fault;
    };
    const Case cases[] = {
        {{"model/undo.cpp", 1, "shell/frame.h", false}, true, "includes the frame from below it"},
        {{"files/open_command.cpp", 1, "shell/app.h", false},
         true,
         "includes the frame from below it"},
        {{"shell/frame.cpp", 1, "shell/commands.h", false}, true, ""},
        {{"view/view_paint.cpp", 1, "QPainter", true}, false, "the program includes Qt"},
        {{"tools/qmdtool.cpp", 1, "QtGui/QImage", true}, false, "the program includes Qt"},
        {{"platform/drawing/gdi.cpp", 1, "QPainter", true}, false, ""},
        {{"main.cpp", 1, "QApplication", true}, false, ""},
        {{"tests/platform/window_test.cpp", 1, "QWidget", true}, false, ""},
        {{"state/app.h", 1, "model/document.h", false},
         true,
         "the shared state includes a part of the program"},
        {{"state/app.h", 1, "platform/windowing/window.h", false}, true, ""},
        {{"platform/windowing/menu.cpp", 1, "platform/harness/harness_menu.h", false},
         true,
         "includes the test harness"},
        {{"shell/entry.cpp", 1, "platform/harness/harness.h", false},
         true,
         "includes the test harness"},
        {{"platform/harness/harness.cpp", 1, "platform/windowing/window.h", false}, true, ""},
        {{"tests/view/view_test.cpp", 1, "platform/harness/harness.h", false}, true, ""},
        {{"platform/system/help.cpp", 1, "shell/app.h", false},
         true,
         "the platform includes the program"},
        {{"render/shape_renderer.cpp", 1, "platform/window.h", false}, false, "no such file"},
        {{"view/view_paint.cpp", 1, "qstring.h", true}, false, "the program includes Qt"},
        {{"files/drawing_file.cpp", 1, "QtCore/qglobal.h", true}, false, "the program includes Qt"},
        {{"view/view_paint.cpp", 1, "queue", true}, false, ""},
        // A folder nobody listed is the program too.
        {{"newpart/thing.cpp", 1, "shell/frame.h", false},
         true,
         "includes the frame from below it"},
        {{"newpart/thing.cpp", 1, "QImage", true}, false, "the program includes Qt"},
        {{"bench/view_bench.cpp", 1, "QImage", true}, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fault(c.inc, c.exists), c.fault) << c.inc.file << " including " << c.inc.target;
    }
    // A relative path is judged by where it leads.
    EXPECT_EQ(FromRoot("view/mouse.cpp", "../shell/frame.h"), "shell/frame.h");
    EXPECT_EQ(FromRoot("platform/drawing/gdi.cpp", "./internal/gdi_internal.h"),
              "platform/drawing/internal/gdi_internal.h");
    EXPECT_EQ(FromRoot("view/mouse.cpp", "model/document.h"), "model/document.h");
}

}  // namespace
