// ANSI text (Windows-1252) and key codes between the program and Qt.
#include <array>
#include <utility>

#include "platform/windowing/internal/window_internal.h"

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
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},     {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},       {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Pause, VK_PAUSE},     {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Select, VK_SELECT},   {Qt::Key_Printer, VK_PRINT},
    {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_SysReq, VK_SNAPSHOT},
    {Qt::Key_Help, VK_HELP},       {Qt::Key_Cancel, VK_CANCEL},
    {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
};

// Punctuation, unshifted and shifted, as the keys of a US keyboard; for
// events that do not say where the key is (the harness's).
constexpr KeyPair kCharacters[] = {
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// The keys that type characters, by their place on a PC keyboard (the X
// key code, the evdev scan code plus 8): what a key that is no letter of
// the layout stands for, whatever it types there ("&" or "é" on the digit
// row, an umlaut, AltGr+E).
constexpr std::pair<quint32, UINT> kKeyPlaces[] = {
    {10, '1'},           {11, '2'},         {12, '3'},        {13, '4'},      {14, '5'},
    {15, '6'},           {16, '7'},         {17, '8'},        {18, '9'},      {19, '0'},
    {20, VK_OEM_MINUS},  {21, VK_OEM_PLUS}, {24, 'Q'},        {25, 'W'},      {26, 'E'},
    {27, 'R'},           {28, 'T'},         {29, 'Y'},        {30, 'U'},      {31, 'I'},
    {32, 'O'},           {33, 'P'},         {34, VK_OEM_4},   {35, VK_OEM_6}, {38, 'A'},
    {39, 'S'},           {40, 'D'},         {41, 'F'},        {42, 'G'},      {43, 'H'},
    {44, 'J'},           {45, 'K'},         {46, 'L'},        {47, VK_OEM_1}, {48, VK_OEM_7},
    {49, VK_OEM_3},      {51, VK_OEM_5},    {52, 'Z'},        {53, 'X'},      {54, 'C'},
    {55, 'V'},           {56, 'B'},         {57, 'N'},        {58, 'M'},      {59, VK_OEM_COMMA},
    {60, VK_OEM_PERIOD}, {61, VK_OEM_2},    {94, VK_OEM_102},
};

// The keypad: with Num Lock on, its digits and operators; off, its cursor
// keys arrive as those keys and need no table.
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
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

UINT VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
            return VK_NUMPAD0 + static_cast<UINT>(qtKey - Qt::Key_0);
        }
        for (const KeyPair& k : kKeypad) {
            if (k.qt == qtKey) {
                return k.vk;
            }
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // The layout's letters are their upper-case character codes.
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
    // Digits and punctuation are keys by their place, as on the platform.
    for (const auto& [place, vk] : kKeyPlaces) {
        if (nativeScanCode != 0 && place == nativeScanCode) {
            return vk;
        }
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<UINT>(qtKey);
    }
    for (const KeyPair& k : kCharacters) {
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
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
    }
    for (const KeyPair& k : kKeypad) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    for (const KeyPair& k : kKeys) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    for (const KeyPair& k : kCharacters) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    return Qt::Key_unknown;
}

bool IsKeypadKey(UINT vk) {
    return vk >= VK_NUMPAD0 && vk <= VK_DIVIDE;
}

QString KeyTextOf(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') {
        const QChar c(static_cast<char16_t>(vk));
        return shift ? QString(c) : QString(c).toLower();
    }
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9') {
        return QString(QChar(shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk)));
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        return QString(QChar(static_cast<char16_t>('0' + (vk - VK_NUMPAD0))));
    }
    struct Printed {
        UINT vk;
        char plain;
        char shifted;
    };
    static constexpr Printed kPrinted[] = {
        {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},  {VK_TAB, '\t', '\t'},
        {VK_BACK, '\b', '\b'},     {VK_ESCAPE, 27, 27},      {VK_OEM_1, ';', ':'},
        {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
        {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},
        {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},     {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},
        {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},
    };
    for (const Printed& p : kPrinted) {
        if (p.vk == vk) {
            return QString(QChar(shift ? p.shifted : p.plain));
        }
    }
    return {};
}

int ShiftedQtKeyOf(UINT vk, bool shift) {
    const QString text = KeyTextOf(vk, shift);
    if (!shift || IsKeypadKey(vk) || text.size() != 1 || (vk >= 'A' && vk <= 'Z')) {
        return QtKeyOf(vk);
    }
    // Qt names a shifted punctuation key by the character it makes.
    const char16_t c = text[0].unicode();
    return c > 0x20 && c < 0x7F ? static_cast<int>(c) : QtKeyOf(vk);
}

}  // namespace platform::detail
