#include "tests/print_queue/private_cups.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace printqueue {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr const char* kCupsPdfConfig = "/etc/cups/cups-pdf.conf";
constexpr const char* kCupsPdfPpdDir = "/usr/share/ppd/cups-pdf";
constexpr const char* kSetupHint = " (scripts/setup.sh installs it)";

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string LastLines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::string s;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        s += lines[i] + "\n";
    }
    return s;
}

bool WriteFile(const fs::path& path, const std::string& text, std::string* why) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        *why = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        s += (s.empty() ? "" : " ") + a;
    }
    return s;
}

// The environment of the children: ours, with C messages so that their
// output reads the same everywhere, and the extra entries over it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    std::vector<std::string> over = {"LC_ALL=C", "LANG=C"};
    over.insert(over.end(), extra.begin(), extra.end());
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(over.begin(), over.end(), [&](const std::string& o) {
            return o.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), over.begin(), over.end());
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

// A setting of cups-pdf's configuration file ("Key value" lines, the last
// one counting), or def when the file does not set it.
std::string CupsPdfSetting(const std::string& key, const std::string& def) {
    std::ifstream in(kCupsPdfConfig);
    std::string line;
    std::string value = def;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos || line.compare(start, end - start, key) != 0) {
            continue;
        }
        const std::size_t v = line.find_first_not_of(" \t", end);
        const std::size_t last = line.find_last_not_of(" \t\r");
        value = v == std::string::npos ? "" : line.substr(v, last + 1 - v);
    }
    return value;
}

void Replace(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos;
         at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

// Where cups-pdf writes the jobs of this process's user: the user's
// ${HOME} and ${USER} in its configured output folder.
std::string CupsPdfOutputDir() {
    std::string out = CupsPdfSetting("Out", "/var/spool/cups-pdf/${USER}");
    const passwd* pw = getpwuid(geteuid());
    if (pw != nullptr) {
        Replace(out, "${HOME}", pw->pw_dir);
        Replace(out, "${USER}", pw->pw_name);
    }
    return out;
}

// The installed CUPS program: the daemon and lpadmin are in sbin, which
// a user's PATH may lack.
std::string Program(const std::string& name) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/"}) {
        if (access((dir + name).c_str(), X_OK) == 0) {
            return dir + name;
        }
    }
    return name;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void StopProcess(pid_t pid) {
    if (kill(pid, SIGTERM) != 0) {
        waitpid(pid, nullptr, WNOHANG);
        return;
    }
    const Clock::time_point deadline = Clock::now() + kTimeout;
    while (Clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) {
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv) {
    CommandResult r;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        r.failure = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    std::vector<std::string> argStrings = args;
    std::vector<std::string> envStrings = ChildEnvironment(extraEnv);
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        r.failure = "cannot start " + args[0] + ": " + std::strerror(rc);
        return r;
    }
    const Clock::time_point deadline = Clock::now() + kTimeout;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        r.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (timedOut) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        r.failure = Joined(args) + " did not finish within " + std::to_string(kTimeout.count()) +
                    " s; it printed: " + r.output;
        return r;
    }
    if (!WIFEXITED(status)) {
        r.failure = Joined(args) + " was killed by signal " + std::to_string(WTERMSIG(status));
        return r;
    }
    r.ran = true;
    r.exitCode = WEXITSTATUS(status);
    return r;
}

PrivateCups::~PrivateCups() {
    if (pid_ > 0) {
        StopProcess(pid_);
    }
    std::error_code ec;
    for (const std::string& pdf : made_) {
        fs::remove(pdf, ec);
    }
    if (!dir_.empty()) {
        fs::remove_all(dir_, ec);
    }
}

bool PrivateCups::Start(std::string* why) {
    // cups-pdf runs only as root, and the daemon runs a backend as root
    // only when it runs as root itself.
    if (geteuid() != 0) {
        *why =
            "the cups-pdf backend needs a scheduler running as root, and this test runs as uid " +
            std::to_string(geteuid());
        return false;
    }
    for (const char* program : {"cupsd", "lpadmin", "lpstat", "lp"}) {
        if (access(Program(program).c_str(), X_OK) != 0) {
            *why = std::string(program) + " is missing" + kSetupHint;
            return false;
        }
    }
    // A socket's path has at most 107 bytes; a long TMPDIR falls back to /tmp.
    std::string base = fs::temp_directory_path().string();
    if (base.size() > 60) {
        base = "/tmp";
    }
    std::string pattern = base + "/quillmar-cups-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        *why = "cannot make a directory in " + base + ": " + std::strerror(errno);
        return false;
    }
    dir_ = pattern;
    // The filters run as the daemon's unprivileged user (lp) and must reach
    // the spool below this directory.
    chmod(dir_.c_str(), 0755);
    socket_ = dir_ + "/cups.sock";
    std::error_code ec;
    for (const char* sub : {"cache", "state", "spool", "log", "ssl"}) {
        fs::create_directory(dir_ + "/" + sub, ec);
    }

    // A random first job id names the PDF cups-pdf writes ("...-job_ID.pdf"
    // with the queue's Label option) apart from any other run's.
    std::random_device rd;
    firstJobId_ = 100000 + static_cast<int>(rd() % 900000000u);
    const std::string cupsd =
        "Listen " + socket_ + "\n" +
        // No port and no address: nothing but the socket is listened on.
        "Browsing No\n"
        "BrowseLocalProtocols none\n"
        "WebInterface No\n"
        // Any client of the socket may add queues and print, without a password.
        "DefaultAuthType None\n"
        "LogLevel debug\n"
        "MaxLogSize 0\n"
        // A failed filter ends the job instead of stopping the queue.
        "ErrorPolicy abort-job\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        // Every job's details open to every client, stated so that the
        // log has no warnings about defaults.
        "<Policy default>\n"
        "  JobPrivateAccess all\n  JobPrivateValues none\n"
        "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
        "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
        "</Policy>\n";
    // Everything the daemon writes stays in our directory; only the
    // programs (backends, filters) and their data are the system's.
    // TempDir is left to its default, a folder of the spool that the daemon
    // makes writable for the filters' user. Printcap would otherwise be
    // the system's /run/cups/printcap.
    std::string files;
    for (const auto& [key, sub] :
         std::vector<std::pair<std::string, std::string>>{{"ServerRoot", ""},
                                                          {"CacheDir", "/cache"},
                                                          {"StateDir", "/state"},
                                                          {"RequestRoot", "/spool"},
                                                          {"ServerKeychain", "/ssl"},
                                                          {"AccessLog", "/log/access_log"},
                                                          {"ErrorLog", "/log/error_log"},
                                                          {"PageLog", "/log/page_log"},
                                                          {"Printcap", "/printcap"}}) {
        files += key + " " + dir_ + sub + "\n";
    }
    files +=
        "ServerBin /usr/lib/cups\n"
        "DataDir /usr/share/cups\n"
        "CreateSelfSignedCerts no\n";
    const std::string jobCache =
        "# Job cache file for CUPS\nNextJobId " + std::to_string(firstJobId_) + "\n";
    if (!WriteFile(dir_ + "/cupsd.conf", cupsd, why) ||
        !WriteFile(dir_ + "/cups-files.conf", files, why) ||
        !WriteFile(dir_ + "/cache/job.cache", jobCache, why)) {
        return false;
    }

    // Forked rather than spawned so that the daemon gets a parent-death
    // signal: a test killed by a time-out leaves no scheduler behind.
    std::vector<std::string> argStrings = {Program("cupsd"),     "-f", "-c",
                                           dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"};
    std::vector<std::string> envStrings = ChildEnvironment({});
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    const std::string out = dir_ + "/log/cupsd_output";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || log < 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(log, 1);
        dup2(log, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;

    const Clock::time_point deadline = Clock::now() + kTimeout;
    std::string last;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            *why =
                "cupsd ended at start-up (wait status " + std::to_string(status) + ")\n" + Logs();
            return false;
        }
        // An emergency ("X") line, such as no socket to listen on, leaves
        // it running but never answering.
        const std::string log = FileText(dir_ + "/log/error_log");
        if (log.rfind("X [", 0) == 0 || log.find("\nX [") != std::string::npos) {
            *why = "cupsd cannot serve\n" + Logs();
            return false;
        }
        const CommandResult r = Client("lpstat", {"-r"});
        if (r.ran && r.exitCode == 0 &&
            r.output.find("scheduler is running") != std::string::npos) {
            return true;
        }
        last = r.ran ? r.output : r.failure;
        std::this_thread::sleep_for(kPollInterval);
    }
    *why = "cupsd did not answer on " + socket_ + " within " + std::to_string(kTimeout.count()) +
           " s; lpstat -r said: " + last + "\n" + Logs();
    return false;
}

CommandResult PrivateCups::Client(const std::string& program, std::vector<std::string> args) const {
    args.insert(args.begin(), {Program(program), "-h", socket_});
    return RunCommand(args, {"CUPS_SERVER=" + socket_});
}

bool PrivateCups::AddPdfQueue(const std::string& name, std::string* why) {
    if (access("/usr/lib/cups/backend/cups-pdf", F_OK) != 0) {
        *why = std::string("the cups-pdf backend is missing") + kSetupHint;
        return false;
    }
    // The PPD with cups-pdf's options, so that the queue can ask for a
    // job-id label in every file name and less logging.
    const std::string ppd = std::string(kCupsPdfPpdDir) + "/CUPS-PDF_opt.ppd";
    if (access(ppd.c_str(), R_OK) != 0) {
        *why = "cups-pdf's PPD " + ppd + " is missing" + kSetupHint;
        return false;
    }
    outDir_ = CupsPdfOutputDir();
    before_ = FilesIn(outDir_);
    queue_ = name;
    // Label=2 names every output "<title>-job_<id>.pdf"; LogType=3 keeps
    // errors and status in cups-pdf's own log (it has no per-queue place
    // but the system's log folder), not its debug lines.
    const CommandResult add =
        Client("lpadmin", {"-p", name, "-E", "-v", "cups-pdf:/", "-P", ppd, "-o", "Label=2", "-o",
                           "LogType=3", "-o", "printer-error-policy=abort-job"});
    if (!add.ran || add.exitCode != 0) {
        *why = "lpadmin could not add the queue: " + (add.ran ? add.output : add.failure) + "\n" +
               Logs();
        return false;
    }
    const CommandResult def = Client("lpadmin", {"-d", name});
    const CommandResult check = Client("lpstat", {"-p", name});
    if (!def.ran || def.exitCode != 0 || !check.ran ||
        check.output.find("enabled") == std::string::npos) {
        *why = "the queue is not enabled: " + (check.ran ? check.output : check.failure) +
               (def.ran ? def.output : def.failure) + "\n" + Logs();
        return false;
    }
    return true;
}

std::string PrivateCups::WaitForPdf(int jobId, std::string* why) {
    const std::string id = queue_ + "-" + std::to_string(jobId) + " ";
    const std::string suffix = "-job_" + std::to_string(jobId) + ".pdf";
    const Clock::time_point deadline = Clock::now() + kTimeout;
    std::string last;
    while (Clock::now() < deadline) {
        const CommandResult done = Client("lpstat", {"-W", "completed", "-o", queue_});
        if (done.ran && done.exitCode == 0 && done.output.find(id) != std::string::npos) {
            for (const std::string& f : FilesIn(outDir_)) {
                const bool ours = f.size() > suffix.size() &&
                                  f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0;
                if (ours && !std::binary_search(before_.begin(), before_.end(), f)) {
                    const std::string path = outDir_ + "/" + f;
                    made_.push_back(path);
                    return path;
                }
            }
            *why = "job " + std::to_string(jobId) + " ended but left no *" + suffix + " in " +
                   outDir_ + "\n" + Logs();
            return {};
        }
        last = done.ran ? done.output : done.failure;
        std::this_thread::sleep_for(kPollInterval);
    }
    const CommandResult all = Client("lpstat", {"-l", "-W", "all", "-o", queue_});
    *why = "job " + std::to_string(jobId) + " did not end within " +
           std::to_string(kTimeout.count()) + " s; the jobs: " + (all.ran ? all.output : last) +
           "\n" + Logs();
    return {};
}

std::string PrivateCups::Logs() const {
    std::string s;
    if (!dir_.empty()) {
        s += "--- cupsd's output:\n" + LastLines(FileText(dir_ + "/log/cupsd_output"), 20);
        s += "--- cupsd's error_log (end):\n" + LastLines(FileText(dir_ + "/log/error_log"), 60);
    }
    if (!queue_.empty()) {
        const std::string log =
            CupsPdfSetting("Log", "/var/log/cups") + "/cups-pdf-" + queue_ + "_log";
        s += "--- " + log + " (end):\n" + LastLines(FileText(log), 20);
    }
    return s;
}

}  // namespace printqueue
