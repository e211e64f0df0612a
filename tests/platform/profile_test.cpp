/*
 * Checks how settings are looked up in a win.ini file: strings, integers, lists of names, the
 * bounds of the C buffer, the read limit and the choice of path. The fixture gives each test a
 * temporary folder and points QUILLMAR_WININI at a file in it, so a test writes text first and
 * then asks for entries by section and key. Environment variables are shared by the whole process,
 * so the fixture saves three of them before changing any and restores them after the test.
 */
#include "platform/system/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

// Points the profile at a file in a temporary folder and puts the
// environment back afterwards.
class Profile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : kVars) {
            // The value is copied at once, because a later setenv may invalidate the pointer from
            // getenv. An unset variable becomes nullopt, which keeps it distinct from one set to
            // an empty string.
            const char* v = std::getenv(name);
            saved_.push_back(v == nullptr ? std::nullopt : std::optional<std::string>(v));
        }
        // Only the name is set here; the file does not exist until a test writes it.
        path_ = Path("win.ini");
        setenv("QUILLMAR_WININI", path_.c_str(), 1);
    }
    void TearDown() override {
        // saved_ was filled in the order of kVars, so the same index pairs a name with its old
        // value.
        for (std::size_t i = 0; i < std::size(kVars); ++i) {
            if (saved_[i]) {
                setenv(kVars[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kVars[i]);
            }
        }
    }

    std::string Path(const std::string& name) const {
        return dir_.path().toStdString() + "/" + name;
    }
    static void WriteFile(const std::string& path, const std::string& content) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next lookup. Binary mode keeps CR and NUL bytes as given.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    void Write(const std::string& content) const { WriteFile(path_, content); }

    static std::string Get(const char* section, const char* key, const char* def = "<none>") {
        return GetProfileString(std::string(section), std::string(key), std::string(def));
    }
    // The raw buffer of the C form, up to size bytes.
    static std::string List(const char* section, int size, int* returned = nullptr) {
        // The 'X' filling shows which bytes the call left alone. A null key asks for the key names
        // of a section, and a null section as well asks for the section names.
        std::string buf(static_cast<std::size_t>(size), 'X');
        const int n = GetProfileString(section, nullptr, "default", buf.data(), size);
        if (returned != nullptr) {
            *returned = n;
        }
        return buf;
    }

    static constexpr const char* kVars[] = {"QUILLMAR_WININI", "XDG_CONFIG_HOME", "HOME"};
    QTemporaryDir dir_;
    std::string path_;
    std::vector<std::optional<std::string>> saved_;
};

// Holds two windows sections in different case, a key repeated across them, a header padded with
// spaces and one without its closing bracket. The entry after the broken header belongs to no
// section.
const char* const kSample =
    "; comment\n"
    "stray=outside any section\n"
    "[Windows]\n"
    "device = PDF Printer,pdf,FILE:\n"
    "  Spaces Inside =\t a  b \n"
    "Empty=\n"
    ";commented=yes\n"
    "  ; indented=comment\n"
    "no equals sign here\n"
    "dup=first\n"
    "semi=a;b\n"
    "[ devices ]\n"
    "PDF Printer=pdf,FILE:\n"
    "[windows]\n"
    "dup=second\n"
    "later=found\n"
    "[Broken\n"
    "orphan=1\n"
    "[Ints]\n"
    "n=42\n"
    "neg = -7\n"
    "word=abc\n"
    "big=99999999999\n"
    "unit=12pt\n";

std::string WithLineEnds(std::string text, const std::string& eol) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += eol;
        } else {
            out += c;
        }
    }
    return out;
}

TEST_F(Profile, LooksUpEntries) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"windows", "DEVICE", "PDF Printer,pdf,FILE:"},
        {"WINDOWS", "spaces inside", "a  b"},
        {"windows", "Empty", ""},  // present but empty is not the default
        {"windows", "commented", "<none>"},
        {"windows", "indented", "<none>"},
        {"windows", "no equals sign here", "<none>"},
        {"windows", "dup", "first"},
        {"windows", "later", "found"},  // a repeated section adds to the first
        {"windows", "semi", "a;b"},
        {"windows", "stray", "<none>"},
        {"", "stray", "<none>"},
        {"Devices", "pdf printer", "pdf,FILE:"},
        {"Broken", "orphan", "<none>"},
        {"devices", "orphan", "<none>"},
        {"nosuch", "device", "<none>"},
    };
    // The same table must hold for each line ending, so a lone CR has to end a line too.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        Write(WithLineEnds(kSample, eol));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key << " eol "
                                            << static_cast<int>(eol[0]));
            EXPECT_EQ(Get(c.section, c.key), c.expected);
        }
    }
}

TEST_F(Profile, ReadsIntegers) {
    Write(kSample);
    struct Case {
        const char* key;
        int expected;
    };
    // "12pt" gives its leading digits. "abc" has none and 99999999999 does not fit a 32-bit int,
    // so both give the default 5, as a missing key does.
    const Case cases[] = {
        {"n", 42}, {"neg", -7}, {"word", 5}, {"big", 5}, {"unit", 12}, {"missing", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetProfileInt("ints", c.key, 5), c.expected) << c.key;
    }
}

TEST_F(Profile, CopiesIntoBufferWithoutOverrun) {
    Write(kSample);
    struct Case {
        int size;
        int returned;
        std::string text;  // what lands in the buffer, NUL included
    };
    // The returned count leaves out the NUL. The value has 21 characters, so size 22 just holds it
    // and size 4 keeps "PDF" and a NUL. With size 0 or less nothing is written.
    const Case cases[] = {
        {-1, 0, ""},
        {0, 0, ""},
        {1, 0, std::string(1, '\0')},
        {4, 3, std::string("PDF\0", 4)},
        {22, 21, std::string("PDF Printer,pdf,FILE:\0", 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string buf(32, 'X');
        EXPECT_EQ(GetProfileString("Windows", "device", "def", buf.data(), c.size), c.returned);
        EXPECT_EQ(buf.substr(0, c.text.size()), c.text);
        // Everything past the expected text must still be 'X', which catches a write beyond the
        // given size.
        EXPECT_EQ(buf.substr(c.text.size()), std::string(32 - c.text.size(), 'X'));
    }
    std::string buf(8, 'X');
    // The default is cut like a found value: size 5 leaves four characters and the NUL.
    EXPECT_EQ(GetProfileString("Windows", "missing", "fallback", buf.data(), 5), 4);
    EXPECT_EQ(buf, std::string("fall\0XXX", 8));
}

TEST_F(Profile, ListsKeysAndSections) {
    Write(kSample);
    // Names keep the file's order and first spelling, and dup is listed once although it occurs
    // twice. Each name ends in a NUL and one more closes the list, 43 bytes in all; the returned
    // count omits only that last one.
    const std::string keys("device\0Spaces Inside\0Empty\0dup\0semi\0later\0\0", 43);
    int n = -1;
    EXPECT_EQ(List("WINDOWS", 64, &n).substr(0, keys.size()), keys);
    EXPECT_EQ(n, static_cast<int>(keys.size()) - 1);

    // Cut short, the list still ends in two NULs inside the buffer.
    EXPECT_EQ(List("windows", 10, &n), std::string("device\0S\0\0", 10));
    // Of 10 bytes two are kept for the closing NULs, leaving "device", its NUL and "S", which
    // makes 8.
    EXPECT_EQ(n, 8);
    EXPECT_EQ(List("windows", 2, &n), std::string(2, '\0'));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(List("windows", 1, &n), std::string(1, '\0'));

    // An unknown section gives an empty list of one NUL, not the default text.
    EXPECT_EQ(List("nosuch", 4, &n), std::string(1, '\0') + "XXX");
    EXPECT_EQ(n, 0);

    // The two windows sections merge under the first spelling, and the unclosed header is not
    // listed.
    const std::string sections("Windows\0devices\0Ints\0\0", 22);
    EXPECT_EQ(List(nullptr, 64, &n).substr(0, sections.size()), sections);
}

TEST_F(Profile, SeesChangesWithoutReload) {
    Write("[windows]\ndevice=One,pdf,FILE:\n");
    EXPECT_EQ(Get("windows", "device"), "One,pdf,FILE:");
    // The second write follows at once, so an answer remembered from the first lookup would show
    // here.
    Write("[windows]\ndevice=Two,pdf,out.pdf\n");
    EXPECT_EQ(Get("windows", "device"), "Two,pdf,out.pdf");
}

TEST_F(Profile, UnusableFilesGiveDefaults) {
    std::string garbage(64 * 1024, '\0');
    std::uint32_t x = 12345;
    for (char& c : garbage) {
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat quickly. The fixed
        // start value makes the bytes the same on every run.
        c = static_cast<char>(x >> 24);
    }
    // The header and key are valid, yet the expected result is the default and not a shortened
    // value.
    const std::string longLine = "[windows]\ndevice=" + std::string(3 * 1024 * 1024, 'v');

    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> make;  // returns the path to use
    };
    const Case cases[] = {
        {"missing", [](const std::string& p) { return p + ".absent"; }},
        {"directory", [this](const std::string&) { return dir_.path().toStdString(); }},
        {"fifo",
         [](const std::string& p) {
             const std::string f = p + ".fifo";
             // Opening a fifo that has no writer normally blocks, so a lookup that simply opened
             // and read it would hang the test.
             mkfifo(f.c_str(), 0600);
             return f;
         }},
        {"garbage",
         [&](const std::string& p) {
             WriteFile(p, garbage);
             return p;
         }},
        {"one huge line",
         [&](const std::string& p) {
             WriteFile(p, longLine);
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("QUILLMAR_WININI", c.make(path_).c_str(), 1);
        EXPECT_EQ(Get("windows", "device"), "<none>");
        EXPECT_EQ(GetProfileInt("windows", "device", 9), 9);
        // Starting at -1 proves that the 0 was returned by the call.
        int n = -1;
        List("windows", 8, &n);
        EXPECT_EQ(n, 0);
    }
}

TEST_F(Profile, SkipsLinesWithNulBytes) {
    // The length 38 is given because a plain literal would end at the NUL. The whole device line
    // is dropped, not cut to "PDF", and the line after it still counts.
    Write(std::string("[windows]\ndevice=PDF\0,evil\nport=LPT1:\n", 38));
    EXPECT_EQ(Get("windows", "device"), "<none>");
    EXPECT_EQ(Get("windows", "port"), "LPT1:");
}

// Past the read limit the file is treated as absent, including a line the
// limit cuts in two.
TEST_F(Profile, ReadsOnlyUpToTheLimit) {
    std::string text = "[windows]\nfirst=1\n";
    const std::string filler = "filler=" + std::string(100, 'f') + "\n";
    while (text.size() + filler.size() <= kProfileReadLimit - 20) {
        text += filler;
    }
    // Pads with a comment line to exactly 20 bytes before the limit. The next line then has "cut="
    // and 16 of its 40 letters inside the limit, and a reader that kept the piece would return
    // those 16.
    text += std::string(kProfileReadLimit - 20 - text.size(), ';');
    text.back() = '\n';
    text += "cut=" + std::string(40, 'c') + "\n";
    ASSERT_GT(text.size(), kProfileReadLimit);
    text += "after=1\n";
    Write(text);
    EXPECT_EQ(Get("windows", "first"), "1");
    EXPECT_EQ(Get("windows", "cut"), "<none>");
    EXPECT_EQ(Get("windows", "after"), "<none>");
}

TEST_F(Profile, FindsTheFile) {
    const std::string xdg = dir_.path().toStdString() + "/xdg";
    const std::string home = dir_.path().toStdString() + "/home";
    struct Case {
        const char* name;
        const char* wininiVar;
        const char* xdgVar;
        const char* homeVar;
        std::string expected;
    };
    // An empty explicit path counts as unset, and a relative XDG_CONFIG_HOME is passed over for
    // HOME. With nothing set the path is empty.
    const Case cases[] = {
        {"explicit", "/etc/q.ini", xdg.c_str(), home.c_str(), "/etc/q.ini"},
        {"empty explicit", "", xdg.c_str(), home.c_str(), xdg + "/quillmar/win.ini"},
        {"xdg", nullptr, xdg.c_str(), home.c_str(), xdg + "/quillmar/win.ini"},
        {"relative xdg", nullptr, "rel", home.c_str(), home + "/.config/quillmar/win.ini"},
        {"home", nullptr, nullptr, home.c_str(), home + "/.config/quillmar/win.ini"},
        {"nothing", nullptr, nullptr, nullptr, ""},
    };
    // Null removes the variable and "" sets it empty, which the "empty explicit" case depends on.
    auto set = [](const char* name, const char* v) {
        if (v == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, v, 1);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("QUILLMAR_WININI", c.wininiVar);
        set("XDG_CONFIG_HOME", c.xdgVar);
        set("HOME", c.homeVar);
        EXPECT_EQ(ProfilePath(), c.expected);
    }

    // The fallback location is really read.
    unsetenv("QUILLMAR_WININI");
    // HOME is still unset from the last case, so the file can only be found through this variable.
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    // mkdir makes one level at a time, and WriteFile creates no folders, so both must exist before
    // the write.
    ASSERT_EQ(mkdir(xdg.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((xdg + "/quillmar").c_str(), 0700), 0);
    WriteFile(xdg + "/quillmar/win.ini", "[windows]\ndevice=Xdg,pdf,FILE:\n");
    EXPECT_EQ(Get("windows", "device"), "Xdg,pdf,FILE:");
}

}  // namespace
