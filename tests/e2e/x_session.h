// What the tests in a real window share: child processes started without
// waiting for them, and a virtual X display of their own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

using Clock = std::chrono::steady_clock;

inline constexpr int kPollMs = 20;
// Generous, so that a slow or loaded machine makes a test slower, not red.
inline constexpr int kTimeoutSeconds = 60;

// A directory of the test's own under the system's temporary directory,
// named from prefix, removed with everything in it; path is empty when it
// could not be made.
struct TempDir {
    explicit TempDir(const std::string& prefix) {
        std::string name = std::filesystem::temp_directory_path() / (prefix + "_XXXXXX");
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
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

inline std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        s += (s.empty() ? "" : " ") + a;
    }
    return s;
}

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Seconds(int seconds) {
    return std::to_string(seconds) + " s";
}

// How a child's wait status ended it, in words.
inline std::string Describe(int status) {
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

// A process started without waiting for it: no input, its output and its
// errors into files (or nowhere).
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // False, with the reason, when it cannot be started (no such program).
    bool Start(const std::vector<std::string>& args, const std::filesystem::path& output,
               const std::filesystem::path& errors, std::string* error) {
        Stop();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool started = Spawn(args, &actions, error);
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }

    bool Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions,
               std::string* error) {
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

// Starts Xvfb on a display it finds free; it writes the number to our pipe
// once it takes connections. Returns the display name, or empty and why.
inline std::string StartXvfb(Child& xvfb, const std::filesystem::path& log, std::string* error) {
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
    const bool started = xvfb.Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"},
                                    &actions, error);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        *error += " (scripts/setup.sh installs the xvfb package)";
        return {};
    }
    std::string number;
    const Clock::time_point start = Clock::now();
    while (number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, kPollMs);
        char buf[32];
        const ssize_t n = r > 0 ? read(fds[0], buf, sizeof buf) : 0;
        if (r > 0 && n <= 0) {
            break;  // Xvfb ended before it took connections
        }
        number.append(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (Clock::now() - start > std::chrono::seconds(kTimeoutSeconds)) {
            break;
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        int status = -1;
        const bool ended = xvfb.Ended(&status);
        *error = "Xvfb did not report a display within " + Seconds(kTimeoutSeconds) +
                 (ended ? " (it " + Describe(status) + ")" : std::string()) + "; its log:\n" +
                 FileText(log);
        return {};
    }
    return ":" + number.substr(0, number.find('\n'));
}

inline int ExitCode(int status) {
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace e2e
