// Handle and scalar types of the windowing layer.
//
// Handles are small numbers looked up in the layer's tables, never pointers:
// a stale or foreign handle is simply not found, so a wrong value can make a
// call fail but never touch freed memory.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using ATOM = WORD;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

template <typename Tag>
struct Handle {
    std::uint32_t value = 0;

    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    constexpr explicit Handle(std::uint32_t v) : value(v) {}
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(Handle a, Handle b) = default;
    friend constexpr auto operator<=>(Handle a, Handle b) = default;
};

struct WindowTag;
struct MenuTag;
struct AccelTag;
struct GlobalTag;
struct InstanceTag;
struct DcTag;
struct GdiTag;
struct CursorTag;
struct IconTag;
struct MetaTag;

using HWND = Handle<WindowTag>;
using HMENU = Handle<MenuTag>;
using HACCEL = Handle<AccelTag>;
using HGLOBAL = Handle<GlobalTag>;
using HINSTANCE = Handle<InstanceTag>;
using HDC = Handle<DcTag>;
using HCURSOR = Handle<CursorTag>;
using HICON = Handle<IconTag>;
using HMETAFILE = Handle<MetaTag>;
// Every drawing object (pen, brush, font, bitmap) shares one handle type, as
// SelectObject and DeleteObject take any of them.
using HGDIOBJ = Handle<GdiTag>;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;

struct POINT {
    int x = 0;
    int y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

// Right and bottom are exclusive.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// Packs two coordinates as 16-bit words; negative values wrap as the
// platform's do, so a receiver sees them above 0x7FFF.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
// The signed coordinate held in a packed word.
constexpr int SignedWord(WORD w) {
    return static_cast<std::int16_t>(w);
}
