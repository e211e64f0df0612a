/*
 * Answers lookups in an INI text file through a chain of small steps. Each lookup calls
 * LoadEntries, which asks ProfilePath for the location, reads the text with ReadProfileFile and
 * flattens it into a list of entries in file order. FindEntry then picks the first match, or the
 * list is scanned for names, and CopyOut or CopyList writes the answer into the caller's buffer.
 * Nothing is kept between calls, so there is no setup step and no order of calls to respect.
 */
#include "platform/system/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The section name is repeated in every entry, so the list stays flat and sections of one name
// merge simply by comparison.
struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

// An unset variable and an empty one give the same result, so callers test only for empty.
std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// Reads at most kProfileReadLimit bytes; sets cut when the file goes on.
// O_NONBLOCK and the regular-file check keep a FIFO or device from hanging
// the lookup.
std::string ReadProfileFile(const std::string& path, bool& cut) {
    cut = false;
    if (path.empty()) {
        return {};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One byte beyond the limit is asked for, to tell a file of exactly the limit from a
        // longer one: 1048576 bytes leave cut false, 1048577 set it.
        data.resize(kProfileReadLimit + 1);
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // End of file and a real read error both stop the loop; whatever was read before is
            // kept.
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // Drops the zero-filled tail that was never read; left in, its NULs would join the last
        // line and get it ignored.
        data.resize(got);
        if (data.size() > kProfileReadLimit) {
            cut = true;
            data.resize(kProfileReadLimit);
        }
    }
    ::close(fd);
    return data;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// ASCII only and independent of the locale, so bytes from 0x80 up must match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::vector<Entry> LoadEntries() {
    bool cut = false;
    std::string data = ReadProfileFile(ProfilePath(), cut);
    if (cut) {
        // The last line may be a fragment of a longer one.
        const std::size_t end = data.find_last_of("\r\n");
        // With no line break within the limit, nothing is known to be complete and the whole text
        // is dropped.
        data.resize(end == std::string::npos ? 0 : end);
    }

    std::vector<Entry> entries;
    std::string section;
    bool inSection = false;
    // The views below point into data, which must stay unchanged while the loop runs; entries get
    // their own copies.
    std::string_view rest(data);
    while (!rest.empty()) {
        // Either character ends a line, so CR LF yields an extra empty line, which is skipped
        // below.
        const std::size_t eol = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);

        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.find('\0') != std::string_view::npos) {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A broken header ends the section rather than lending its
            // lines to the previous one.
            inSection = close != std::string_view::npos;
            if (inSection) {
                // Text after the bracket is ignored: "[ Fonts ] x" opens "Fonts". "[]" opens a
                // section with an empty name.
                section = std::string(Trim(line.substr(1, close - 1)));
                entries.push_back({section, {}, {}});
            }
            continue;
        }
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        // An empty key is reserved for section markers, so a line such as "=x" must not become an
        // entry.
        if (key.empty()) {
            continue;
        }
        entries.push_back({section, std::string(key), std::string(Trim(line.substr(eq + 1)))});
    }
    return entries;
}

// Entries with an empty key only mark where a section starts, so that an
// empty section is still listed.
const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view section,
                       std::string_view key) {
    // The result points into entries and is valid only as long as that vector lives unchanged.
    for (const Entry& e : entries) {
        if (!e.key.empty() && SameName(e.section, section) && SameName(e.key, key)) {
            return &e;
        }
    }
    return nullptr;
}

// Keeps the order and the spelling of the first occurrence.
void AddUnique(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names) {
        if (SameName(n, name)) {
            return;
        }
    }
    names.push_back(name);
}

// Needs outSize of at least 1, which callers check first. "hello" with outSize 4 stores "hel" and
// returns 3.
int CopyOut(std::string_view s, char* out, int outSize) {
    const std::size_t n = std::min(s.size(), static_cast<std::size_t>(outSize - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

// Names each followed by a NUL, then one more NUL; cut to outSize - 2
// characters and two NULs when too long.
int CopyList(const std::vector<std::string>& names, char* out, int outSize) {
    std::string list;
    for (const std::string& n : names) {
        list += n;
        list += '\0';
    }
    const auto size = static_cast<std::size_t>(outSize);
    // "ab" and "c" make 5 characters and need 6 bytes. With outSize 5 the code below keeps "ab"
    // and its NUL, adds two NULs and returns 3.
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        return static_cast<int>(list.size());
    }
    // A single byte has no room for two NULs, and size - 2 would wrap around.
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return outSize - 2;
}

}  // namespace

// The first usable variable decides. Whether the file exists is not tested, so a missing file does
// not lead on to the next location.
std::string ProfilePath() {
    std::string path = EnvValue("QUILLMAR_WININI");
    if (!path.empty()) {
        return path;
    }
    const std::string xdg = EnvValue("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') {
        return xdg + "/quillmar/win.ini";
    }
    const std::string home = EnvValue("HOME");
    if (!home.empty()) {
        return home + "/.config/quillmar/win.ini";
    }
    return {};
}

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                     int outSize) {
    if (out == nullptr || outSize <= 0) {
        return 0;
    }
    const std::vector<Entry> entries = LoadEntries();
    // A null section lists section names even when a key is given.
    if (section == nullptr || key == nullptr) {
        std::vector<std::string> names;
        for (const Entry& e : entries) {
            if (section == nullptr) {
                // An empty name would read as the end of the list.
                if (!e.section.empty()) {
                    AddUnique(names, e.section);
                }
            } else if (!e.key.empty() && SameName(e.section, section)) {
                AddUnique(names, e.key);
            }
        }
        return CopyList(names, out, outSize);
    }
    const Entry* e = FindEntry(entries, section, key);
    if (e != nullptr) {
        return CopyOut(e->value, out, outSize);
    }
    return CopyOut(defaultValue == nullptr ? std::string_view() : std::string_view(defaultValue),
                   out, outSize);
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue) {
    const std::vector<Entry> entries = LoadEntries();
    const Entry* e = FindEntry(entries, section, key);
    return e != nullptr ? e->value : defaultValue;
}

int GetProfileInt(const char* section, const char* key, int defaultValue) {
    if (section == nullptr || key == nullptr) {
        return defaultValue;
    }
    const std::vector<Entry> entries = LoadEntries();
    const Entry* e = FindEntry(entries, section, key);
    if (e == nullptr) {
        return defaultValue;
    }
    std::string_view v = e->value;
    bool negative = false;
    // Only one sign is taken: "+-5" leaves "-5", which does not start with a digit and gives the
    // default.
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.front() < '0' || v.front() > '9') {
        return defaultValue;
    }
    long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') {
            break;
        }
        n = n * 10 + (c - '0');
        // One more than INT_MAX is let through because "-2147483648" is a valid int; without the
        // minus sign, the range check after the loop rejects it. Stopping here also keeps long
        // digit runs from overflowing n.
        if (n > static_cast<long long>(INT_MAX) + 1) {
            return defaultValue;
        }
    }
    n = negative ? -n : n;
    if (n > INT_MAX || n < INT_MIN) {
        return defaultValue;
    }
    return static_cast<int>(n);
}
