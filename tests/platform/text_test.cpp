/*
 * Pins two pairs of conversions that must agree with each other: FromAnsi and ToAnsi between byte
 * strings and QString, QtKeyOf and VirtualKeyOf between Qt key codes and Windows virtual keys. The
 * tests are tables run in both directions, joined by inputs that have no partner: a character
 * outside the code page becomes a question mark, a key without a counterpart becomes 0 or
 * Qt::Key_unknown. The tests share no state.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/messages.h"

namespace {

using platform::detail::FromAnsi;
using platform::detail::QtKeyOf;
using platform::detail::ToAnsi;
using platform::detail::VirtualKeyOf;

TEST(AnsiText, EveryByteSurvivesARoundTrip) {
    std::string all;
    // The counter is an int, since an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const QString text = FromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToAnsi(text), all);
}

TEST(AnsiText, MapsTheCodePage) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    // The code page is Windows-1252. Bytes it leaves undefined, such as 0x81 and 0x9D, map to the
    // control code of equal value, which is what lets 256 different bytes make the round trip.
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x96, 0x2013}, {0x99, 0x2122},
        {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(FromAnsi(byte), QString(QChar(c.unicode)));
        EXPECT_EQ(ToAnsi(QString(QChar(c.unicode))), byte);
    }
    // The expected literal is split because a hex escape takes every hex digit that follows: \x805
    // would be read as one character.
    EXPECT_EQ(ToAnsi(QStringLiteral("Caf\u00e9 \u20ac5")),
              "Caf\xE9 \x80"
              "5");
}

TEST(AnsiText, UnmappableCharactersBecomeQuestionMarks) {
    struct Case {
        QString text;
        std::string expected;
    };
    // The last row gives the length because a NUL would otherwise end the string.
    const Case cases[] = {
        {QStringLiteral("a\u0100b"), "a?b"},
        {QStringLiteral("\u4e2d\u6587"), "??"},
        {QStringLiteral("\u0080\u009f"), "??"},            // C1 codes whose bytes are taken
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), "x?y"},  // one character outside the BMP
        {QString(QChar(0xD800)) + u'z', "?z"},             // a lone surrogate
        {QString(QChar(0)) + u'n', std::string("\0n", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToAnsi(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(Keys, MapBothWays) {
    struct Case {
        int qt;
        UINT vk;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, VK_BACK},
        {Qt::Key_Tab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},
        {Qt::Key_Alt, VK_MENU},
        {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Space, VK_SPACE},
        {Qt::Key_PageUp, VK_PRIOR},
        {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},
        {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_A, 'A'},
        {Qt::Key_M, 'M'},
        {Qt::Key_Z, 'Z'},
        {Qt::Key_0, '0'},
        {Qt::Key_9, '9'},
        {Qt::Key_F1, VK_F1},
        {Qt::Key_F10, VK_F10},
        {Qt::Key_F12, VK_F12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.qt), c.vk) << "Qt key " << c.qt;
        EXPECT_EQ(QtKeyOf(c.vk), c.qt) << "virtual key " << c.vk;
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(QtKeyOf(VirtualKeyOf(Qt::Key_F1 + i)), Qt::Key_F1 + i);
    }
}

TEST(Keys, AliasesAndUnknownKeys) {
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Enter), VK_RETURN);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Backtab), VK_TAB);
    // 'a' is 0x61 while Qt::Key_A is 0x41, so a lower-case code is no Qt key.
    for (int qt : {int(Qt::Key_F13), int(Qt::Key_Meta), int(Qt::Key_Super_L), int('a'), 0,
                   int(Qt::Key_unknown)}) {
        EXPECT_EQ(VirtualKeyOf(qt), 0u) << qt;
    }
    // 0x41 + 26 is 0x5B, the code just after 'Z', and 0x7C follows VK_F12.
    for (UINT vk : {0u, 0x5Fu, 0x7Cu, 0xFFu, 0x41u + 26u}) {
        EXPECT_EQ(QtKeyOf(vk), Qt::Key_unknown) << vk;
    }
}

}  // namespace
