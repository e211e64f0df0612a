// Accelerator tables: key presses that stand for menu commands.
#include <cctype>
#include <map>

#include "platform/windowing/internal/menu_internal.h"
#include "platform/windowing/window.h"

namespace {

struct AccelState {
    std::map<std::string, std::vector<ACCEL>> resources;  // by lower-case name
    std::map<std::string, HACCEL> loaded;                 // one table per resource
    std::map<std::uint32_t, std::vector<ACCEL>> tables;
    std::uint32_t next = 1;
};

AccelState& A() {
    static AccelState state;
    return state;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

constexpr BYTE kModifiers = FSHIFT | FCONTROL | FALT;
constexpr LPARAM kAltDown = LPARAM(1) << 29;

bool Matches(const ACCEL& a, const MSG& msg, BYTE held) {
    if (a.key != msg.wParam) {
        return false;
    }
    if (a.fVirt & FVIRTKEY) {
        return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
               (a.fVirt & kModifiers) == held;
    }
    // A character already says whether Shift or Ctrl were held.
    return msg.message == WM_CHAR && ((a.fVirt & FALT) != 0) == ((held & FALT) != 0);
}

// False when the command's item in the window's menu is greyed or disabled.
// First the popups holding it get WM_INITMENUPOPUP, as if the user opened
// them, so a program that updates items only then is asked in time.
bool CommandEnabled(HWND hwnd, UINT cmd) {
    const HMENU bar = GetMenu(hwnd);
    if (!bar) {
        return true;
    }
    if (IsWindowEnabled(hwnd) && !GetCapture()) {
        for (const platform::detail::PopupStep& step : platform::detail::PopupPathTo(bar, cmd)) {
            SendMessage(hwnd, WM_INITMENUPOPUP, step.popup.value,
                        MAKELPARAM(static_cast<WORD>(step.position), 0));
        }
    }
    const UINT state = GetMenuState(GetMenu(hwnd), cmd, MF_BYCOMMAND);
    return state == 0xFFFFFFFF || (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace

void RegisterAcceleratorResource(const std::string& name, std::vector<ACCEL> table) {
    const std::string key = Lower(name);
    A().resources[key] = std::move(table);
    A().loaded.erase(key);
}

HACCEL LoadAccelerators(HINSTANCE, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    AccelState& s = A();
    const std::string key = Lower(name);
    auto res = s.resources.find(key);
    if (res == s.resources.end()) {
        return nullptr;
    }
    auto loaded = s.loaded.find(key);
    if (loaded != s.loaded.end()) {
        return loaded->second;
    }
    const HACCEL h(s.next++);
    s.tables[h.value] = res->second;
    s.loaded[key] = h;
    return h;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG* msg) {
    if (msg == nullptr || !IsWindow(hwnd)) {
        return 0;
    }
    auto table = A().tables.find(accel.value);
    if (!accel || table == A().tables.end()) {
        return 0;
    }
    BYTE held = 0;
    if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0) {
        held |= FSHIFT;
    }
    if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0) {
        held |= FCONTROL;
    }
    if (msg->lParam & kAltDown) {
        held |= FALT;
    }
    for (const ACCEL& a : table->second) {
        if (!Matches(a, *msg, held)) {
            continue;
        }
        const UINT cmd = a.cmd;
        if (CommandEnabled(hwnd, cmd)) {
            SendMessage(hwnd, WM_COMMAND, cmd, COMMAND_FROM_ACCELERATOR);
        }
        return 1;
    }
    return 0;
}
