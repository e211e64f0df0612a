#include "platform/system/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/system/internal/file_internal.h"

namespace platform::detail {

FileFaults& Faults() {
    static FileFaults faults;
    return faults;
}

}  // namespace platform::detail

namespace {

using platform::detail::Faults;
using platform::detail::FileFaults;

// The log is for tests; a long-running program must not grow it forever.
void Log(std::vector<UINT>& sizes, UINT count) {
    if (sizes.size() < 65536) {
        sizes.push_back(count);
    }
}

// name against the current directory; "." segments and doubled slashes go,
// ".." stays, since a symbolic link may stand before it.
std::string Resolve(const char* name) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    if (ec) {
        return {};
    }
    std::string out;
    for (const auto& part : absolute) {
        const std::string s = part.string();
        if (s == "/" || s.empty() || s == ".") {
            continue;
        }
        out += '/';
        out += s;
    }
    return out.empty() ? std::string("/") : out;
}

// By the rights we act with, as an open would be judged, not the real
// user's.
bool MayAccess(const char* path, int mode) {
    return faccessat(AT_FDCWD, path, mode, AT_EACCESS) == 0;
}

bool IsRegular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The file a path finally names, so that a save through a symbolic link
// replaces the file and keeps the link.
std::string RealTarget(const std::string& target) {
    char* real = realpath(target.c_str(), nullptr);
    if (real == nullptr) {
        return target;
    }
    std::string out(real);
    std::free(real);
    return out;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// False when target exists and is no regular file we may write: what
// could not be opened for writing must not be replaced either.
bool MayReplace(const std::string& real, bool* exists) {
    struct stat st;
    *exists = stat(real.c_str(), &st) == 0;
    return !*exists || (S_ISREG(st.st_mode) && access(real.c_str(), W_OK) == 0);
}

// "." + name + ".XXXXXX" beside target, with name cut short where the
// whole would pass NAME_MAX, between two UTF-8 characters.
std::string TemporaryPattern(const std::filesystem::path& target) {
    constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
    constexpr std::size_t kRoom = NAME_MAX - 1 - kSuffix;
    std::string name = target.filename().string();
    if (name.size() > kRoom) {
        std::size_t cut = kRoom;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return (target.parent_path() / ("." + name + ".XXXXXX")).string();
}

// A new, empty file in the directory of real, reserved under a hidden name;
// "" when the directory takes none.
std::string NewFileBeside(const std::string& real) {
    std::string pattern = TemporaryPattern(std::filesystem::path(real));
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    close(fd);
    return pattern;
}

bool ReadAllBytes(int fd, std::vector<char>* out) {
    out->clear();
    char piece[65536];
    for (;;) {
        const ssize_t n = pread(fd, piece, sizeof piece, static_cast<off_t>(out->size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        out->insert(out->end(), piece, piece + n);
    }
}

// Over blocks the file already holds, so a full disk does not stop it.
bool PutBytesBack(int fd, const std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

// The new bytes go over the old ones from the start and the file is cut
// where they end; the old file is kept in memory to be put back.
SaveResult WriteInPlace(const std::string& real, const std::function<BOOL(HFILE)>& write) {
    OFSTRUCT record{real};
    HFILE file = OpenFile(nullptr, &record, OF_REOPEN | OF_READWRITE);
    if (file == HFILE_ERROR) {
        return SaveResult::CannotCreate;
    }
    std::vector<char> old;
    bool kept;
    try {
        kept = ReadAllBytes(file, &old);
    } catch (const std::bad_alloc&) {
        kept = false;
    }
    if (!kept) {
        FileClose(file);
        return SaveResult::CannotCreate;
    }
    bool written = lseek(file, 0, SEEK_SET) == 0 && write(file) != FALSE;
    if (written) {
        const off_t end = lseek(file, 0, SEEK_CUR);
        written = end >= 0 && ftruncate(file, end) == 0 && fsync(file) == 0;
    }
    if (!written) {
        PutBytesBack(file, old);
    }
    if (FileClose(file) != 0 && written) {
        written = false;
        file = OpenFile(nullptr, &record, OF_REOPEN | OF_WRITE);
        if (file != HFILE_ERROR) {
            PutBytesBack(file, old);
            FileClose(file);
        }
    }
    return written ? SaveResult::Saved : SaveResult::CannotWrite;
}

void SyncDirectoryOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);  // best effort: the rename itself has happened
        close(fd);
    }
}

// ReplaceFileAtomically on the real target; *renameError is the errno of
// a rename that failed, 0 when it was not tried or succeeded.
bool ReplaceReal(const std::string& temp, const std::string& real, int* renameError) {
    *renameError = 0;
    struct stat st;
    if (stat(real.c_str(), &st) == 0) {
        // Keeps the group where we may; a stranger's owner cannot be given.
        if (chown(temp.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            errno = 0;
        }
        if (chmod(temp.c_str(), st.st_mode & 07777) != 0) {
            return false;
        }
    } else if (chmod(temp.c_str(), NewFileMode()) != 0) {
        return false;
    }
    // The new bytes must be on the disk before the old ones go.
    const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced) {
        return false;
    }
    if (rename(temp.c_str(), real.c_str()) != 0) {
        *renameError = errno;
        return false;
    }
    SyncDirectoryOf(real);
    return true;
}

}  // namespace

HFILE OpenFile(const char* name, OFSTRUCT* of, UINT style) {
    if (of == nullptr) {
        return HFILE_ERROR;
    }
    if ((style & OF_REOPEN) == 0) {
        of->path = (name == nullptr || *name == '\0') ? std::string() : Resolve(name);
    }
    if (of->path.empty()) {
        return HFILE_ERROR;
    }
    if ((style & OF_PARSE) != 0) {
        return 0;
    }
    const char* path = of->path.c_str();
    if ((style & OF_DELETE) != 0) {
        return unlink(path) == 0 ? 0 : HFILE_ERROR;
    }
    if ((style & OF_EXIST) != 0) {
        struct stat st;
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            return HFILE_ERROR;
        }
        const UINT mode = style & 0x3;
        const bool writing = mode == OF_WRITE || mode == OF_READWRITE;
        return !writing || MayAccess(path, W_OK) ? 0 : HFILE_ERROR;
    }
    // Non-blocking while we look at what it is: a pipe must not hang us.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if ((style & OF_CREATE) != 0) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (style & 0x3) {
            case OF_READ:
                flags |= O_RDONLY;
                break;
            case OF_WRITE:
                flags |= O_WRONLY;
                break;
            case OF_READWRITE:
                flags |= O_RDWR;
                break;
            default:
                return HFILE_ERROR;
        }
    }
    const int fd = open(path, flags, 0666);
    if (fd < 0) {
        return HFILE_ERROR;
    }
    if (!IsRegular(fd)) {
        close(fd);
        return HFILE_ERROR;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return HFILE_ERROR;
    }
    return fd;
}

BOOL CanCreateFile(const std::string& path) {
    struct stat st;
    if (path.empty() || path.back() == '/' || lstat(path.c_str(), &st) == 0 || errno != ENOENT) {
        return FALSE;
    }
    const std::filesystem::path p(path);
    const std::string dir = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !MayAccess(dir.c_str(), W_OK | X_OK)) {
        return FALSE;
    }
    long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = NAME_MAX;
    }
    const std::size_t length = p.filename().string().size();
    return length > 0 && length <= static_cast<std::size_t>(nameMax) && path.size() < PATH_MAX
               ? TRUE
               : FALSE;
}

std::string FindFileSuffixAnyCase(const std::string& path, std::size_t suffixLength) {
    struct stat st;
    if (path.empty()) {
        return {};
    }
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return path;
    }
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    if (name.empty() || suffixLength > name.size()) {
        return {};
    }
    const std::string stem = name.substr(0, name.size() - suffixLength);
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const auto sameSuffix = [&](const std::string& other) {
        if (other.size() != name.size() || other.compare(0, stem.size(), stem) != 0) {
            return false;
        }
        for (std::size_t i = stem.size(); i < name.size(); ++i) {
            if (lower(other[i]) != lower(name[i])) {
                return false;
            }
        }
        return true;
    };
    std::string found;
    std::error_code ec;
    const std::filesystem::path dir = p.parent_path().empty() ? "." : p.parent_path();
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string other = it->path().filename().string();
        if (sameSuffix(other) && (found.empty() || other < found) &&
            stat((dir / other).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found = other;
        }
    }
    return found.empty() ? std::string() : (dir / found).string();
}

UINT FileRead(HFILE file, void* buffer, UINT count) {
    Log(Faults().readSizes, count);
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = read(file, out + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

UINT FileWrite(HFILE file, const void* buffer, UINT count) {
    FileFaults& faults = Faults();
    Log(faults.writeSizes, count);
    UINT allowed = count;
    if (faults.writeBudget >= 0 && static_cast<unsigned long>(faults.writeBudget) < count) {
        allowed = static_cast<UINT>(faults.writeBudget);
    }
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < allowed) {
        const ssize_t n = write(file, in + done, allowed - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<UINT>(n);
    }
    if (faults.writeBudget >= 0) {
        faults.writeBudget -= static_cast<long>(done);
    }
    return done;
}

LONG FileSeek(HFILE file, LONG offset, int origin) {
    int whence;
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            return -1;
    }
    const off_t pos = lseek(file, offset, whence);
    if (pos < 0 || pos > INT32_MAX) {
        return -1;
    }
    return static_cast<LONG>(pos);
}

HFILE FileClose(HFILE file) {
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

std::string TemporaryPathBeside(const std::string& target) {
    if (target.empty()) {
        return {};
    }
    const std::string real = RealTarget(target);
    bool exists = false;
    return MayReplace(real, &exists) ? NewFileBeside(real) : std::string();
}

BOOL ReplaceFileAtomically(const std::string& temp, const std::string& target) {
    int renameError;
    return ReplaceReal(temp, RealTarget(target), &renameError) ? TRUE : FALSE;
}

BOOL DeleteFilePath(const std::string& path) {
    return !path.empty() && unlink(path.c_str()) == 0 ? TRUE : FALSE;
}

SaveResult SaveFileSafely(const std::string& path, const std::function<BOOL(HFILE)>& write) {
    if (path.empty()) {
        return SaveResult::CannotCreate;
    }
    const std::string real = RealTarget(path);
    bool exists = false;
    if (!MayReplace(real, &exists)) {
        return SaveResult::CannotCreate;
    }
    const std::string temp = NewFileBeside(real);
    if (temp.empty()) {
        // A directory that takes no new file may still let us write the
        // file that is there.
        return exists ? WriteInPlace(real, write) : SaveResult::CannotCreate;
    }
    OFSTRUCT tempRecord{temp};
    const HFILE file = OpenFile(nullptr, &tempRecord, OF_REOPEN | OF_CREATE);
    if (file == HFILE_ERROR) {
        DeleteFilePath(temp);
        return SaveResult::CannotCreate;
    }
    bool written = write(file) != FALSE;
    // A close can still lose what was written.
    if (FileClose(file) != 0) {
        written = false;
    }
    if (!written) {
        DeleteFilePath(temp);
        return SaveResult::CannotWrite;
    }
    int renameError;
    if (!ReplaceReal(temp, real, &renameError)) {
        DeleteFilePath(temp);
        // A file we may write but not replace: another user's in a sticky
        // directory, or one mounted over its name.
        const bool refused = renameError == EPERM || renameError == EACCES || renameError == EBUSY;
        return exists && refused ? WriteInPlace(real, write) : SaveResult::CannotWrite;
    }
    return SaveResult::Saved;
}

SaveResult SaveFileSafely(const std::string& path, const void* bytes, std::size_t count) {
    const auto* in = static_cast<const char*>(bytes);
    return SaveFileSafely(path, [in, count](HFILE file) -> BOOL {
        for (std::size_t done = 0; done < count;) {
            const auto piece = static_cast<UINT>(std::min<std::size_t>(count - done, 1u << 30));
            if (FileWrite(file, in + done, piece) != piece) {
                return FALSE;
            }
            done += piece;
        }
        return TRUE;
    });
}
