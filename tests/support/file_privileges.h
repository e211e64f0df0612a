// For tests that need the file system to say no. The superuser passes every
// permission check through three capabilities; these helpers take them
// away, so that a locked directory or file refuses root as it refuses
// anyone else. Without those capabilities they change nothing.
#pragma once

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace filetest {

inline constexpr int kFileCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

inline bool GetCapabilities(Capabilities* caps) {
    return syscall(SYS_capget, &caps->header, caps->data) == 0;
}

inline bool SetCapabilities(Capabilities* caps) {
    return syscall(SYS_capset, &caps->header, caps->data) == 0;
}

inline void ClearFileCapabilities(Capabilities* caps, bool permanently) {
    for (const int cap : kFileCapabilities) {
        const std::uint32_t bit = 1u << (cap % 32);
        caps->data[cap / 32].effective &= ~bit;
        if (permanently) {
            caps->data[cap / 32].permitted &= ~bit;
            caps->data[cap / 32].inheritable &= ~bit;
        }
    }
}

// While it lives, the calling thread checks permissions like any user.
// Capabilities belong to a thread, so Qt's other threads keep theirs, and
// only the effective set changes, so they come back afterwards.
class WithoutFilePrivileges {
  public:
    WithoutFilePrivileges() {
        if (!GetCapabilities(&saved_)) {
            return;
        }
        Capabilities reduced = saved_;
        ClearFileCapabilities(&reduced, false);
        ok_ = SetCapabilities(&reduced);
    }
    ~WithoutFilePrivileges() {
        if (ok_) {
            SetCapabilities(&saved_);
        }
    }
    WithoutFilePrivileges(const WithoutFilePrivileges&) = delete;
    WithoutFilePrivileges& operator=(const WithoutFilePrivileges&) = delete;
    bool ok() const { return ok_; }

  private:
    Capabilities saved_;
    bool ok_ = false;
};

// Runs body in a child process that has lost the file capabilities for
// good (also across exec) and, when fileSizeLimit is not negative, cannot
// make a file longer than that: such writes fail with EFBIG instead of
// raising SIGXFSZ, as on a full disk. Returns the child's exit status, or
// -1 when it did not exit.
inline int InChild(const std::function<int()>& body, long fileSizeLimit = -1) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        for (const int cap : kFileCapabilities) {
            prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);  // refused without CAP_SETPCAP: nothing to drop
        }
        Capabilities caps;
        if (!GetCapabilities(&caps)) {
            _exit(120);
        }
        ClearFileCapabilities(&caps, true);
        if (!SetCapabilities(&caps)) {
            _exit(121);
        }
        if (fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(122);
            }
        }
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace filetest
