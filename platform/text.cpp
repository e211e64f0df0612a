// ANSI text (Windows-1252) and key codes between the program and Qt.
#include <array>

#include "platform/internal/window_internal.h"

namespace {

// 0x80..0x9F. The five codes the code page leaves undefined stand for the
// C1 controls of the same number, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

char16_t UnicodeOf(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
}

// The byte for a code point, or '?' when the code page has none.
char AnsiOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

struct KeyPair {
    int qt;
    UINT vk;
};

// The first pair of a virtual key is the Qt key it turns back into.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

namespace platform::detail {

QString FromAnsi(const std::string& s) {
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    for (char c : s) {
        out.append(QChar(UnicodeOf(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string ToAnsi(const QString& s) {
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    // By code point, so a character outside the basic plane becomes one '?'.
    for (char32_t cp : s.toUcs4()) {
        out.push_back(AnsiOf(cp));
    }
    return out;
}

UINT VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        // Qt's letter and digit keys are their upper-case character codes.
        return static_cast<UINT>(qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    }
    for (const KeyPair& k : kKeys) {
        if (k.qt == qtKey) {
            return k.vk;
        }
    }
    return 0;
}

int QtKeyOf(UINT vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return static_cast<int>(vk);
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    }
    for (const KeyPair& k : kKeys) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    return Qt::Key_unknown;
}

}  // namespace platform::detail
