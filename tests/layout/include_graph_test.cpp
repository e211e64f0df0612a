// The include graph of the source tree: every include points down. The
// program's parts never include the frame (shell/), the shared state
// (state/) sits on the platform alone, only the platform and the entry
// points include Qt, the platform's rooms never include the test harness
// or the program, and every quoted include names a file that exists.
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

// The program's own folders below the frame.
const std::vector<std::string> kBelowShell = {"state",   "model",     "render", "view",
                                              "panels",  "files",     "print",  "clipboard",
                                              "dialogs", "resources", "tools"};
const std::vector<std::string> kProgram = [] {
    std::vector<std::string> all = kBelowShell;
    all.push_back("shell");
    return all;
}();
const std::vector<std::string> kPlatformRooms = {"platform/windowing", "platform/drawing",
                                                 "platform/system"};

// What is wrong with one include, or empty. exists tells whether a quoted
// target is a file of the tree.
std::string Fault(const Include& inc, bool exists) {
    const bool qt = inc.angled && (inc.target.rfind("Q", 0) == 0);
    if (qt && Under(inc.file, kProgram)) {
        return "the program includes Qt";
    }
    if (inc.angled) {
        return {};
    }
    if (!exists) {
        return "no such file";
    }
    if (Under(inc.file, kBelowShell) && inc.target.rfind("shell/", 0) == 0) {
        return "includes the frame from below it";
    }
    if (Under(inc.file, {"state"}) && !Under(inc.target, {"state", "platform"})) {
        return "the shared state includes a part of the program";
    }
    if (Under(inc.file, kPlatformRooms) && !Under(inc.target, {"platform"})) {
        return "the platform includes the program";
    }
    if ((Under(inc.file, kPlatformRooms) || Under(inc.file, kProgram)) &&
        inc.target.rfind("platform/harness/", 0) == 0) {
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

bool Exists(const fs::path& root, const Include& inc) {
    // Quoted includes are taken from the root, or beside the file.
    return fs::exists(root / inc.target) ||
           fs::exists((root / inc.file).parent_path() / inc.target);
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
            const std::string fault = Fault(inc, inc.angled || Exists(root, inc));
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fault(c.inc, c.exists), c.fault) << c.inc.file << " including " << c.inc.target;
    }
}

}  // namespace
