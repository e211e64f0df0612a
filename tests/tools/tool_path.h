// Running the built qmdtool from the tests.
#pragma once

#include <filesystem>
#include <string>

namespace tooltest {

// The build puts the tool in tools/ beside tests/.
inline std::string ToolPath() {
#ifdef QMDTOOL_PATH
    return QMDTOOL_PATH;
#else
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
            "qmdtool")
        .string();
#endif
}

// One word for the shell, whatever it holds.
inline std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

}  // namespace tooltest
