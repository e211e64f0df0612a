/*
 * Exercises the dialog functions by registering templates, running dialogs from them and playing
 * the user through the harness. A modal call does not return until its dialog ends, so tests queue
 * steps with harness::OnIdle first; these run in order while the dialog waits. The shared
 * procedure records what it is sent and ends the dialog with the id of the button clicked. Its
 * record lives outside the dialog, so it can still be checked after the run, and the fixture
 * resets it before each test.
 */
#include "platform/windowing/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace {

constexpr int kEdit = 10;
constexpr int kText = 11;  // multi-line
constexpr int kList = 12;
constexpr int kCheck = 13;
// No template here has a control with this id.
constexpr int kMissing = 999;

// What the test procedure saw and how it behaves.
struct Seen {
    UINT msg;
    WPARAM wParam;
    // For WM_COMMAND the high word is the notification code and the low word the low half of the
    // control's handle; the control's id is in the low word of wParam.
    LPARAM lParam;
};
struct ProcState {
    std::vector<Seen> log;
    HWND dlg;
    // How many Cancel clicks to swallow before one may end the dialog.
    int cancelsToIgnore = 0;
    // The edits' texts when the dialog ended.
    std::string editAtEnd;
    std::string textAtEnd;
    // Runs for each message before the usual handling. It returns nothing, so it can add to what
    // the procedure does but can't claim a message.
    std::function<void(HWND, UINT, WPARAM, LPARAM)> extra;
};
// The one shared state, reached through a function because a dialog procedure is a plain function
// pointer and can't carry data of its own.
ProcState& P() {
    static ProcState p;
    return p;
}

std::string ItemText(HWND dlg, int id) {
    // The buffer starts as "unset", so a call that writes nothing can't pass for an empty text.
    // Text beyond 255 characters is cut.
    char buf[256] = "unset";
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

// Push buttons end the dialog with their id; Cancel can be told to be
// ignored, as a box that only OK may close does.
BOOL TestProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProcState& p = P();
    // Recorded before extra runs, because extra may open another dialog, whose messages must come
    // later in the log.
    if (msg == WM_INITDIALOG || msg == WM_COMMAND) {
        p.log.push_back({msg, wParam, lParam});
    }
    if (p.extra) {
        p.extra(dlg, msg, wParam, lParam);
    }
    if (msg == WM_INITDIALOG) {
        // Replaced by each dialog that starts, so with nested dialogs it names the one started
        // last.
        p.dlg = dlg;
        return TRUE;
    }
    // Only clicks are handled from here on; other notifications, such as EN_CHANGE, have been
    // logged already.
    if (msg != WM_COMMAND || HIWORD(lParam) != BN_CLICKED) {
        return FALSE;
    }
    const int id = LOWORD(wParam);
    // The check box also reports BN_CLICKED, but must not end the dialog as the push buttons do.
    if (id == kCheck) {
        return TRUE;
    }
    if (id == IDCANCEL && p.cancelsToIgnore > 0) {
        --p.cancelsToIgnore;
        return TRUE;
    }
    // The controls are destroyed by the time the modal call returns, so their texts have to be
    // saved here.
    p.editAtEnd = ItemText(dlg, kEdit);
    p.textAtEnd = ItemText(dlg, kText);
    EndDialog(dlg, id);
    return TRUE;
}

// Picks the logged WM_COMMANDs with one notification code from one control, in order of arrival.
std::vector<Seen> Commands(WORD code, int id) {
    std::vector<Seen> out;
    for (const Seen& s : P().log) {
        if (s.msg == WM_COMMAND && HIWORD(s.lParam) == code && LOWORD(s.wParam) == id) {
            out.push_back(s);
        }
    }
    return out;
}

// Positions and sizes are in dialog units, not pixels; they are converted by the font's base units
// when the dialog is built.
ControlTemplate Control(ControlKind kind, int id, const char* text, int x, int y, int cx, int cy,
                        DWORD style = 0) {
    return {kind, id, text, x, y, cx, cy, style};
}

// An entry dialog: a label, a line edit, optionally a multi-line edit, a
// list, a check box, OK (the default) and Cancel.
DialogTemplate EntryTemplate(DWORD textStyle = ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL) {
    DialogTemplate t;
    t.caption = "Entry";
    t.x = 10;
    t.y = 10;
    t.cx = 200;
    t.cy = 140;
    t.style = WS_CAPTION | WS_SYSMENU;
    // The order matters: it is the tab order, and tests reach the list as controls[3], OK as
    // controls[5] and Cancel as controls[6]. A control added in between would shift them.
    t.controls = {
        Control(ControlKind::Static, -1, "&Name:", 4, 4, 40, 10),
        Control(ControlKind::Edit, kEdit, "", 50, 4, 140, 12, WS_BORDER | WS_TABSTOP),
        Control(ControlKind::Edit, kText, "", 4, 20, 186, 40, textStyle | WS_BORDER | WS_TABSTOP),
        Control(ControlKind::ListBox, kList, "", 4, 64, 100, 40,
                LBS_NOTIFY | WS_BORDER | WS_TABSTOP),
        Control(ControlKind::CheckBox, kCheck, "&Check", 110, 64, 60, 12,
                BS_AUTOCHECKBOX | WS_TABSTOP),
        Control(ControlKind::DefPushButton, IDOK, "&OK", 100, 120, 40, 14, WS_TABSTOP),
        Control(ControlKind::PushButton, IDCANCEL, "Cancel", 150, 120, 40, 14, WS_TABSTOP),
    };
    return t;
}

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        // Must happen before a dialog runs, so that no log, handle or extra from the previous test
        // is left.
        P() = ProcState{};
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "DialogTestOwner";
        ASSERT_NE(RegisterClass(&wc), 0);
        owner_ = CreateWindow("DialogTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              640, 480, HWND(), HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(owner_);
        RegisterDialogResource("Entry", EntryTemplate());
    }
    void TearDown() override { harness::Stop(); }

    // Runs the dialog to its end and returns its result. The default name is in lower case
    // although the resource is registered as "Entry", so runs also rely on names matching without
    // regard to case.
    int Run(const char* name = "entry", LPARAM param = 0) {
        return DialogBoxParam(HINSTANCE(), name, owner_, TestProc, param);
    }
    // Works once WM_INITDIALOG has stored the dialog; before that there is no dialog to look in.
    static HWND Item(int id) { return GetDlgItem(P().dlg, id); }

    HWND owner_;
};

TEST_F(DialogTest, ModalDialogReportsInitTypingAndButtonAndReturnsTheResult) {
    // These start with the opposite of what is expected, so the test also fails if the step that
    // sets them doesn't run.
    bool ownerEnabledDuring = true;
    bool editUsable = false;
    HWND edit;
    // What holds only while the dialog is up has to be looked at inside a step; afterwards the
    // controls are gone and the owner is enabled again.
    harness::OnIdle([&](HWND active) {
        EXPECT_EQ(active, P().dlg);
        edit = Item(kEdit);
        EXPECT_EQ(harness::DialogCaption(active), "Entry");
        ownerEnabledDuring = IsWindowEnabled(owner_) != FALSE;
        // Disabling the owner must not grey out the dialog above it.
        editUsable = harness::ControlEnabled(Item(kEdit));
        harness::TypeText(Item(kEdit), "abc");
    });
    harness::OnIdle([](HWND) { harness::ClickControl(Item(IDOK)); });

    EXPECT_EQ(Run("ENTRY", 1234), IDOK);

    ASSERT_FALSE(P().log.empty());
    const Seen& init = P().log.front();
    EXPECT_EQ(init.msg, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(init.lParam, 1234);
    // WM_INITDIALOG brings the control that is about to get the focus. That is the edit, because
    // the label in front of it is no tab stop.
    EXPECT_EQ(init.wParam, edit.value) << "the first tab stop";
    const auto changes = Commands(EN_CHANGE, kEdit);
    // One notification for each of the three characters typed.
    EXPECT_EQ(changes.size(), 3u);
    for (const Seen& c : changes) {
        EXPECT_EQ(LOWORD(c.lParam), LOWORD(edit.value));
    }
    EXPECT_EQ(Commands(BN_CLICKED, IDOK).size(), 1u);
    EXPECT_EQ(P().editAtEnd, "abc");
    EXPECT_EQ(P().textAtEnd, "");
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(editUsable);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(IsWindow(P().dlg));
    // Both queued steps must have been used up by the run.
    EXPECT_EQ(harness::PendingSteps(), 0u);
}

TEST_F(DialogTest, EscapeGoesToTheProcedureWhichMayKeepTheDialogOpen) {
    // The first Cancel is swallowed, so Escape must leave the dialog open and only the later click
    // may end it.
    P().cancelsToIgnore = 1;
    bool openAfterEscape = false;
    bool endedAfterEscape = true;
    bool endedAfterCancel = false;
    HWND cancel;
    harness::OnIdle([&](HWND active) {
        cancel = Item(IDCANCEL);
        harness::PressKey(Item(kEdit), VK_ESCAPE);
        // Checked straight after the key, while the step is still running, to catch a dialog that
        // ends without asking its procedure.
        endedAfterEscape = harness::DialogEnded(active);
    });
    harness::OnIdle([&](HWND active) {
        openAfterEscape = IsWindow(active) && active == P().dlg;
        harness::ClickControl(Item(IDCANCEL));
        // Still on screen until the loop takes the result.
        endedAfterCancel = harness::DialogEnded(active) && IsWindow(active);
    });

    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(endedAfterEscape);
    EXPECT_TRUE(endedAfterCancel);
    EXPECT_TRUE(harness::DialogEnded(P().dlg)) << "no dialog any more";
    const auto cancels = Commands(BN_CLICKED, IDCANCEL);
    // One from Escape and one from the click. The first carries the Cancel button's handle
    // although the user did not touch that button.
    ASSERT_EQ(cancels.size(), 2u);
    EXPECT_EQ(LOWORD(cancels[0].lParam), LOWORD(cancel.value)) << "as if Cancel was clicked";
}

TEST_F(DialogTest, CloseBoxMeansCancel) {
    // TestProc leaves WM_CLOSE alone, so the IDCANCEL must come from the dialog's own answer to
    // it.
    harness::OnIdle([](HWND active) { SendMessage(active, WM_CLOSE, 0, 0); });
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(DialogTest, ADialogOpenedFromADialogDisablesOnlyItsOwnerWhileItRuns) {
    HWND outer;
    int innerResult = 0;
    P().extra = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_COMMAND && LOWORD(wParam) == kCheck && HIWORD(lParam) == BN_CLICKED) {
            outer = dlg;
            // Runs inside the outer dialog's WM_COMMAND and blocks it until the inner dialog ends.
            // The second step therefore runs in the inner loop, and the third one back in the
            // outer loop.
            innerResult = DialogBox(HINSTANCE(), "Entry", dlg, TestProc);
        }
    };
    harness::OnIdle([](HWND active) { harness::ClickControl(GetDlgItem(active, kCheck)); });
    harness::OnIdle([&](HWND active) {
        EXPECT_NE(active, outer);
        EXPECT_EQ(GetWindowOwner(active), outer);
        EXPECT_FALSE(IsWindowEnabled(outer));
        // The main window was disabled by the outer dialog, which is still running, so it must
        // stay disabled as well.
        EXPECT_FALSE(IsWindowEnabled(owner_));
        harness::PressKey(GetDlgItem(active, kEdit), VK_RETURN);
    });
    // P().dlg still names the inner dialog here, so controls have to be looked up through the
    // active window instead of Item.
    harness::OnIdle([&](HWND active) {
        EXPECT_EQ(active, outer);
        // Ending the inner dialog enables its own owner again and nothing above it; the main
        // window follows when the outer one ends.
        EXPECT_TRUE(IsWindowEnabled(outer));
        EXPECT_TRUE(harness::ControlEnabled(GetDlgItem(outer, kEdit)));
        harness::ClickControl(GetDlgItem(active, IDCANCEL));
    });
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonFromAnyControl) {
    // Ids of the default button and the focused control.
    struct Case {
        int defId;  // 0: no default push button in the template
        int focus;
        int expected;
    } cases[] = {
        {IDOK, kEdit, IDOK},
        {IDOK, kList, IDOK},
        {IDOK, kCheck, IDOK},
        {7, kEdit, 7},
        {0, kEdit, IDOK},
        // A focused push button stands in for the default one.
        {IDOK, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "default " << c.defId << " focus " << c.focus);
        DialogTemplate t = EntryTemplate();
        t.controls.back().id = 7;  // Cancel becomes button 7
        // With no default button at all, Enter still has to report IDOK.
        if (c.defId == 0) {
            t.controls[5].kind = ControlKind::PushButton;
        } else if (c.defId == 7) {
            // Moves the default from OK to button 7, keeping one default button in the template.
            t.controls[5].kind = ControlKind::PushButton;
            t.controls[6].kind = ControlKind::DefPushButton;
        }
        // Registering under a name already in use replaces the earlier template, so the cases can
        // share one name.
        RegisterDialogResource("Keys", t);
        harness::OnIdle([&c](HWND) {
            // Enter goes to the focused control, and that decides the outcome in the last case:
            // focus on push button 7 gives 7 although OK is the default.
            SetFocus(Item(c.focus));
            harness::PressKey(Item(c.focus), VK_RETURN);
        });
        EXPECT_EQ(Run("Keys"), c.expected);
    }
}

TEST_F(DialogTest, EnterOnADisabledDefaultButtonOnlyBeeps) {
    // OK is enabled only while the edit holds something.
    P().extra = [](HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Runs at the start, when the edit is empty, and again after each change, so the button's
        // state follows the text.
        if (msg == WM_INITDIALOG ||
            (msg == WM_COMMAND && LOWORD(wParam) == kEdit && HIWORD(lParam) == EN_CHANGE)) {
            EnableWindow(GetDlgItem(dlg, IDOK), GetWindowTextLength(GetDlgItem(dlg, kEdit)) > 0);
        }
    };
    bool openAfterEnter = false;
    int beeps = 0;
    harness::OnIdle([&](HWND) {
        // The count runs on, so the value before the key is kept and compared with the one after
        // it.
        beeps = harness::Beeps();
        harness::PressKey(Item(kEdit), VK_RETURN);
    });
    harness::OnIdle([&](HWND active) {
        openAfterEnter = active == P().dlg;
        EXPECT_EQ(harness::Beeps(), beeps + 1);
        EXPECT_FALSE(harness::ControlEnabled(Item(IDOK)));
        // Typing sends EN_CHANGE, which enables OK before Enter is pressed; the same key that only
        // beeped now ends the dialog.
        harness::TypeText(Item(kEdit), "x");
        harness::PressKey(Item(kEdit), VK_RETURN);
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_TRUE(openAfterEnter);
    // The Enter that was refused must not have sent a command.
    EXPECT_EQ(Commands(BN_CLICKED, IDOK).size(), 1u);
}

TEST_F(DialogTest, CtrlEnterBreaksTheLineOfAMultiLineEditWhileEnterConfirms) {
    struct Case {
        DWORD style;
        bool wantReturn;
    } cases[] = {
        {ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, false},
        {ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantReturn ? "want return" : "plain");
        RegisterDialogResource("Text", EntryTemplate(c.style));
        harness::OnIdle([&](HWND) {
            const HWND text = Item(kText);
            harness::TypeText(text, "one");
            // Ctrl+Enter breaks the line with either style; plain Enter does so only with
            // ES_WANTRETURN.
            harness::PressKey(text, VK_RETURN, /*ctrl=*/true);
            harness::TypeText(text, "two");
            // Ctrl+Enter in a line edit does nothing at all.
            harness::PressKey(Item(kEdit), VK_RETURN, /*ctrl=*/true);
            EXPECT_EQ(ItemText(P().dlg, kEdit), "");
            // Without ES_WANTRETURN this ends the dialog with the text "one", line break, "two".
            // With it, a second break is added and the dialog stays open.
            harness::PressKey(text, VK_RETURN);
        });
        // Only this case needs a second step to end the dialog. In the other case the step would
        // be left over for a later run.
        if (c.wantReturn) {
            harness::OnIdle([](HWND active) {
                EXPECT_EQ(active, P().dlg) << "Enter must stay in the edit";
                harness::ClickControl(Item(IDOK));
            });
        }
        EXPECT_EQ(Run("Text"), IDOK);
        EXPECT_EQ(P().textAtEnd, c.wantReturn ? "one\r\ntwo\r\n" : "one\r\ntwo");
    }
}

TEST_F(DialogTest, UnknownControlIdsAndBadHandlesFailCleanly) {
    bool checked = false;
    harness::OnIdle([&](HWND dlg) {
        EXPECT_FALSE(GetDlgItem(dlg, kMissing));
        EXPECT_FALSE(SetDlgItemText(dlg, kMissing, "x"));
        // Filled beforehand to prove that the buffer is emptied when the control is missing, so a
        // caller can't go on with old text.
        char buf[8] = "junk";
        EXPECT_EQ(GetDlgItemText(dlg, kMissing, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(SendDlgItemMessage(dlg, kMissing, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(CheckDlgButton(dlg, kMissing, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dlg, kMissing), 0u);
        // Starts as TRUE, so the call has to report the failure by writing to it.
        BOOL ok = TRUE;
        EXPECT_EQ(GetDlgItemInt(dlg, kMissing, &ok, TRUE), 0u);
        EXPECT_FALSE(ok);

        const HWND stale(0x7FFFFF);
        EXPECT_FALSE(GetDlgItem(stale, kEdit));
        EXPECT_FALSE(EndDialog(stale, 1));
        // This handle is valid but belongs to an ordinary window, a different failure from the
        // stale handle above.
        EXPECT_FALSE(EndDialog(owner_, 1)) << "not a dialog";
        EXPECT_FALSE(IsDialogMessage(stale, nullptr));
        EXPECT_FALSE(CheckRadioButton(stale, 1, 2, 1));
        MSG m;
        m.hwnd = owner_;
        EXPECT_FALSE(IsDialogMessage(dlg, &m)) << "the owner is not part of the dialog";
        // Shows that the step ran to its end; the result 5 confirms that the dialog was still in
        // working order after the failed calls.
        checked = true;
        EndDialog(dlg, 5);
    });
    EXPECT_EQ(Run(), 5);
    EXPECT_TRUE(checked);
}

TEST_F(DialogTest, DialogsThatCannotBeBuiltReturnMinusOneAndShowNothing) {
    DialogTemplate badKind = EntryTemplate();
    // The faulty control comes last, so the dialog fails only after the valid ones have been
    // listed.
    badKind.controls.push_back(Control(static_cast<ControlKind>(99), 50, "?", 0, 0, 10, 10));
    RegisterDialogResource("BadKind", badKind);
    DialogTemplate huge = EntryTemplate();
    // Multiplying this by the base units doesn't fit in 32 bits; the negative position below
    // strains the sums in the other direction.
    huge.cx = 0x7FFFFFFF;
    huge.cy = 0x7FFFFFFF;
    huge.controls[1].x = -0x7FFFFFFF;
    RegisterDialogResource("Huge", huge);

    // Fails the test if a dialog gets as far as waiting for input. The step must still be pending
    // after the failed calls, hence the count of 1 further down.
    harness::OnIdle([](HWND) { ADD_FAILURE() << "no dialog should run"; });
    EXPECT_EQ(Run("NoSuchDialog"), -1);
    EXPECT_EQ(Run(nullptr), -1);
    EXPECT_EQ(Run("BadKind"), -1);
    EXPECT_FALSE(CreateDialog(HINSTANCE(), "NoSuchDialog", owner_, TestProc));
    EXPECT_EQ(DialogBox(HINSTANCE(), "Entry", HWND(0x7FFFFF), TestProc), -1) << "stale owner";
    EXPECT_TRUE(P().log.empty()) << "the procedure never hears of a failed dialog";
    EXPECT_EQ(harness::PendingSteps(), 1u);
    // A failed start must not leave the owner disabled.
    EXPECT_TRUE(IsWindowEnabled(owner_));

    // Absurd sizes are held to the screen rather than overflowing.
    const HWND dlg = CreateDialog(HINSTANCE(), "Huge", owner_, TestProc);
    ASSERT_TRUE(dlg);
    RECT r;
    GetClientRect(dlg, &r);
    EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ALoopThatEndsWithoutEndDialogGivesMinusOne) {
    harness::OnIdle([](HWND) { harness::TypeText(Item(kEdit), "a"); });
    // The script runs dry with the dialog still open.
    EXPECT_EQ(Run(), -1);
    EXPECT_FALSE(IsWindow(P().dlg));
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, EndDialogDuringInitNeverShowsTheDialog) {
    // Starts as true, so the test also fails if WM_DESTROY does not arrive.
    bool shown = true;
    P().extra = [&](HWND dlg, UINT msg, WPARAM, LPARAM) {
        if (msg == WM_INITDIALOG) {
            EndDialog(dlg, 42);
        }
        if (msg == WM_DESTROY) {
            // Destruction is the last moment at which the window can still be asked whether it is
            // visible.
            shown = IsWindowVisible(dlg) != FALSE;
        }
    };
    // The result is set before the loop begins, so the loop has to return without running a step.
    harness::OnIdle([](HWND) { ADD_FAILURE() << "the loop should not wait"; });
    EXPECT_EQ(Run(), 42);
    EXPECT_FALSE(shown);
}

TEST_F(DialogTest, EditLimitHoldsTypingButNotTheProgramsText) {
    // Without ES_MULTILINE the same control becomes a single-line edit, so both kinds go through
    // the same checks.
    for (const DWORD style : {DWORD(0), ES_MULTILINE | ES_AUTOVSCROLL}) {
        SCOPED_TRACE(style ? "multi-line" : "single-line");
        RegisterDialogResource("Limit", EntryTemplate(style));
        harness::OnIdle([](HWND dlg) {
            const HWND text = GetDlgItem(dlg, kText);
            SendMessage(text, EM_LIMITTEXT, 5, 0);
            harness::TypeText(text, "abcdefgh");
            // With a limit of 5 the first five characters are kept and "fgh" is dropped.
            EXPECT_EQ(ItemText(dlg, kText), "abcde");

            // Text set by the program may go past the limit; the ten characters stay whole.
            SetDlgItemText(dlg, kText, "0123456789");
            EXPECT_EQ(ItemText(dlg, kText), "0123456789");
            harness::PressKey(text, VK_END);
            // The edit is already over its limit, so typing adds nothing, but it must not cut the
            // text back to five either.
            harness::TypeText(text, "x");
            EXPECT_EQ(ItemText(dlg, kText), "0123456789");
            // Deleting is still allowed above the limit, or the user could not get back under it.
            harness::PressKey(text, VK_BACK);
            EXPECT_EQ(ItemText(dlg, kText), "012345678");

            // A limit of 0 lifts the restriction, so typing works again at nine characters.
            SendMessage(text, EM_LIMITTEXT, 0, 0);
            harness::TypeText(text, "yz");
            EXPECT_EQ(ItemText(dlg, kText), "012345678yz");
            EndDialog(dlg, 1);
        });
        EXPECT_EQ(Run("Limit"), 1);
    }
}

TEST_F(DialogTest, MultiLineLimitAndSelectionCountLineBreaksAsTwo) {
    harness::OnIdle([](HWND dlg) {
        const HWND text = GetDlgItem(dlg, kText);
        SendMessage(text, EM_LIMITTEXT, 5, 0);
        harness::TypeText(text, "ab");
        harness::PressKey(text, VK_RETURN, /*ctrl=*/true);
        harness::TypeText(text, "cde");
        // "ab" is 2 and the line break 2 more, which leaves room for "c" only; "d" and "e" are
        // refused.
        EXPECT_EQ(ItemText(dlg, kText), "ab\r\nc");
        EXPECT_EQ(GetWindowTextLength(text), 5);

        SendMessage(text, EM_LIMITTEXT, 0, 0);
        SetDlgItemText(dlg, kText, "ab\ncd\r\nef");
        EXPECT_EQ(ItemText(dlg, kText), "ab\r\ncd\r\nef") << "LF and CR LF both break lines";
        // Positions count both characters of a break: a, b, CR and LF take 0 to 3, so 4 to 6
        // covers "cd".
        SendMessage(text, EM_SETSEL, 0, MAKELPARAM(4, 6));
        const LRESULT sel = SendMessage(text, EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(sel), 4);
        EXPECT_EQ(HIWORD(sel), 6);
        harness::TypeText(text, "X");
        EXPECT_EQ(ItemText(dlg, kText), "ab\r\nX\r\nef");

        // An end of -1 means the end of the text. After the X and its break, position 7 is where
        // "ef" starts, so "ef" is replaced.
        SendMessage(text, EM_SETSEL, 0, MAKELPARAM(7, -1));
        SendMessage(text, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("!\r\n?"));
        EXPECT_EQ(ItemText(dlg, kText), "ab\r\nX\r\n!\r\n?");
        // The lines are "ab", "X", "!" and "?"; the inserted text brought its own break.
        EXPECT_EQ(SendMessage(text, EM_GETLINECOUNT, 0, 0), 4);
        EndDialog(dlg, 1);
    });
    EXPECT_EQ(Run(), 1);
}

// Ctrl+A selects the whole text, so typing replaces it; other Ctrl letters
// type nothing.
TEST_F(DialogTest, CtrlLettersAreCommandsInBothKindsOfEdit) {
    harness::OnIdle([](HWND dlg) {
        for (const int id : {kEdit, kText}) {
            SetDlgItemText(dlg, id, "old text");
            harness::SetControlText(Item(id), "new");
            EXPECT_EQ(ItemText(dlg, id), "new") << "edit " << id;
            // Were the key taken as a plain letter, a B would show up in the text, with Shift or
            // without.
            harness::PressKey(Item(id), 'B', /*ctrl=*/true);
            harness::PressKey(Item(id), 'B', /*ctrl=*/true, /*shift=*/true);
            EXPECT_EQ(ItemText(dlg, id), "new") << "edit " << id;
        }
        EndDialog(dlg, IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
}

TEST_F(DialogTest, EditNotifiesChangesFromTheProgramAndFocus) {
    harness::OnIdle([](HWND dlg) {
        // Drops what was logged while the dialog started, so that only the calls below are
        // counted.
        P().log.clear();
        SetDlgItemText(dlg, kEdit, "set");
        SetDlgItemText(dlg, kText, "set");
        SetFocus(GetDlgItem(dlg, kText));
        EndDialog(dlg, 1);
    });
    Run();
    // Setting a whole text is one change however long it is, unlike typing, which reports each
    // character.
    EXPECT_EQ(Commands(EN_CHANGE, kEdit).size(), 1u);
    EXPECT_EQ(Commands(EN_CHANGE, kText).size(), 1u);
    EXPECT_EQ(Commands(EN_SETFOCUS, kText).size(), 1u);
}

TEST_F(DialogTest, EditClipboardMessages) {
    harness::OnIdle([](HWND dlg) {
        const HWND edit = GetDlgItem(dlg, kEdit);
        SetDlgItemText(dlg, kEdit, "hello world");
        // Selects "hello " with its space, so "world" is left after the cut.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 6));
        SendMessage(edit, WM_CUT, 0, 0);
        EXPECT_EQ(ItemText(dlg, kEdit), "world");
        // The text is 5 long, so 5 to the end selects nothing and only puts the caret behind
        // "world". Pasting there gives "worldhello ".
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(5, -1));
        SendMessage(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(ItemText(dlg, kEdit), "worldhello ");
        // Clearing the first five characters takes "world" away again.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 5));
        SendMessage(edit, WM_CLEAR, 0, 0);
        EXPECT_EQ(ItemText(dlg, kEdit), "hello ");
        // Clear without a selection deletes nothing.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0));
        SendMessage(edit, WM_CLEAR, 0, 0);
        EXPECT_EQ(ItemText(dlg, kEdit), "hello ");
        EndDialog(dlg, 1);
    });
    Run();
}

TEST_F(DialogTest, GetDlgItemTextCutsToTheBuffer) {
    harness::OnIdle([](HWND dlg) {
        SetDlgItemText(dlg, kEdit, "abcdef");
        char buf[4] = "zzz";
        // The size includes the terminating zero: 4 bytes hold "abc", and the result counts the 3
        // characters.
        EXPECT_EQ(GetDlgItemText(dlg, kEdit, buf, 4), 3);
        EXPECT_STREQ(buf, "abc");
        // With a size of 0 there isn't even room for the terminating zero, so the answer is 0.
        EXPECT_EQ(GetDlgItemText(dlg, kEdit, buf, 0), 0);
        EndDialog(dlg, 1);
    });
    Run();
}

TEST_F(DialogTest, GetDlgItemIntReadsOnlyWholeNumbersOfTheType) {
    // Blanks around the number are accepted, but any other leftover, as in "12x", makes the whole
    // text invalid. The large values sit on the edges of the types: 2147483647 is the last that
    // fits when signed, and one more fails. A negative number is refused when unsigned is asked
    // for. A failure gives the value 0.
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    } cases[] = {
        {" 42 ", TRUE, 42, TRUE},
        {"-7", TRUE, static_cast<UINT>(-7), TRUE},
        {"-7", FALSE, 0, FALSE},
        {"12x", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"-", TRUE, 0, FALSE},
        {"2147483647", TRUE, 2147483647u, TRUE},
        {"2147483648", TRUE, 0, FALSE},
        {"-2147483648", TRUE, 0x80000000u, TRUE},
        {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},
    };
    harness::OnIdle([&](HWND dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            SetDlgItemText(dlg, kEdit, c.text);
            // Set to the opposite of the expected flag, so the call must really write it in each
            // case.
            BOOL translated = !c.translated;
            EXPECT_EQ(GetDlgItemInt(dlg, kEdit, &translated, c.isSigned), c.value);
            EXPECT_EQ(translated, c.translated);
        }
        // The sign flag makes the bits of -12 print as "-12" rather than as a large positive
        // number.
        SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-12), TRUE);
        EXPECT_EQ(ItemText(dlg, kEdit), "-12");
        EndDialog(dlg, 1);
    });
    Run();
}

// Radio buttons and check boxes, plain and automatic.
constexpr int kAutoA = 20, kAutoB = 21, kAutoC = 22;  // one group
// Ids within a group are consecutive because CheckRadioButton works on a range of ids.
constexpr int kOtherA = 30, kOtherB = 31;             // the next group
constexpr int kPlainRadio = 40, kPlainCheck = 50, kAutoCheck = 51;

DialogTemplate ButtonsTemplate() {
    DialogTemplate t;
    t.caption = "Buttons";
    t.cx = 200;
    t.cy = 120;
    auto radio = [](int id, int y, DWORD style) {
        return Control(ControlKind::RadioButton, id, "Radio", 4, y, 80, 10, style);
    };
    // A group runs from a control with WS_GROUP to the next one that has it, in the order given
    // here. Moving a button to another place can therefore move it to another group.
    t.controls = {
        radio(kAutoA, 4, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
        radio(kAutoB, 16, BS_AUTORADIOBUTTON),
        radio(kAutoC, 28, BS_AUTORADIOBUTTON),
        radio(kOtherA, 40, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
        radio(kOtherB, 52, BS_AUTORADIOBUTTON),
        radio(kPlainRadio, 64, WS_GROUP | WS_TABSTOP),
        Control(ControlKind::CheckBox, kPlainCheck, "Plain", 100, 4, 80, 10, WS_TABSTOP),
        Control(ControlKind::CheckBox, kAutoCheck, "Auto", 100, 16, 80, 10,
                BS_AUTOCHECKBOX | WS_TABSTOP),
        Control(ControlKind::DefPushButton, IDOK, "OK", 100, 100, 40, 14, WS_TABSTOP),
    };
    return t;
}

TEST_F(DialogTest, AutomaticButtonsCheckThemselvesWithinTheirGroupPlainOnesDoNot) {
    RegisterDialogResource("Buttons", ButtonsTemplate());
    harness::OnIdle([](HWND dlg) {
        // Starts with one button checked in each automatic group, so that a click in one group can
        // be seen to leave the other alone.
        CheckRadioButton(dlg, kAutoA, kAutoC, kAutoA);
        CheckRadioButton(dlg, kOtherA, kOtherB, kOtherB);
        P().log.clear();

        harness::ClickControl(GetDlgItem(dlg, kAutoB));
        harness::ClickControl(GetDlgItem(dlg, kPlainRadio));
        harness::ClickControl(GetDlgItem(dlg, kPlainCheck));
        harness::ClickControl(GetDlgItem(dlg, kAutoCheck));

        // The click moved the first group's check from A to B, the second group kept its own, and
        // the automatic check box turned on. The plain buttons were clicked as well but did not
        // change.
        const struct {
            int id;
            UINT checked;
        } expected[] = {
            {kAutoA, 0},  {kAutoB, 1},      {kAutoC, 0},      {kOtherA, 0},
            {kOtherB, 1}, {kPlainRadio, 0}, {kPlainCheck, 0}, {kAutoCheck, 1},
        };
        for (const auto& e : expected) {
            EXPECT_EQ(IsDlgButtonChecked(dlg, e.id), e.checked) << "button " << e.id;
        }
        // Plain or automatic, a button reports its click exactly once.
        for (int id : {kAutoB, kPlainRadio, kPlainCheck, kAutoCheck}) {
            EXPECT_EQ(Commands(BN_CLICKED, id).size(), 1u) << "button " << id;
        }

        // The program checks plain buttons itself.
        CheckDlgButton(dlg, kPlainCheck, BST_CHECKED);
        // The range from kAutoA to kOtherB spans both groups. CheckRadioButton goes by ids and not
        // by groups, so it clears the first group too.
        CheckRadioButton(dlg, kAutoA, kOtherB, kOtherA);
        for (int id : {kAutoA, kAutoB, kAutoC, kOtherB}) {
            EXPECT_EQ(IsDlgButtonChecked(dlg, id), 0u) << "button " << id;
        }
        EXPECT_EQ(IsDlgButtonChecked(dlg, kOtherA), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPlainCheck), 1u);
        EndDialog(dlg, 1);
    });
    // Records every command and ends nothing itself.
    const DLGPROC proc = [](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (msg == WM_COMMAND) {
            P().log.push_back({msg, wParam, lParam});
        }
        return msg == WM_INITDIALOG || msg == WM_COMMAND;
    };
    EXPECT_EQ(DialogBox(HINSTANCE(), "Buttons", owner_, proc), 1);
}

TEST_F(DialogTest, ListBoxReportsOnlyWhatTheUserDoes) {
    harness::OnIdle([](HWND dlg) {
        const HWND list = GetDlgItem(dlg, kList);
        for (const char* s : {"one", "two", "three"}) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        P().log.clear();
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
        // The list has three items, so 7 is out of range. The call fails and also removes the
        // selection, which the next line checks.
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 7, 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_TRUE(Commands(LBN_SELCHANGE, kList).empty()) << "the program's own changes";

        // From here the harness acts as the user, and the same kind of change is now reported.
        harness::SelectListItem(list, 2);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(Commands(LBN_SELCHANGE, kList).size(), 1u);
        harness::DoubleClickListItem(list, 0);
        EXPECT_EQ(Commands(LBN_DBLCLK, kList).size(), 1u);
        // The double click also moves the selection, from item 2 to item 0.
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
        EndDialog(dlg, 1);
    });
    Run();
}

TEST_F(DialogTest, SortedListBoxInsertsWithoutRegardToCase) {
    DialogTemplate t = EntryTemplate();
    // controls[3] is the list box of the entry template.
    t.controls[3].style |= LBS_SORT;
    RegisterDialogResource("Sorted", t);
    harness::OnIdle([](HWND dlg) {
        const HWND list = GetDlgItem(dlg, kList);
        std::vector<LRESULT> at;
        for (const char* s : {"beta", "Alpha", "gamma", "ALPHA2", "Beta"}) {
            at.push_back(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
        }
        // The positions are those at the time of adding: "Alpha" goes in front of "beta" at 0,
        // "gamma" behind both at 2, and "ALPHA2" between "Alpha" and "beta" at 1. "Beta" equals
        // "beta" without regard to case and is placed after it, at 3.
        EXPECT_EQ(at, (std::vector<LRESULT>{0, 0, 2, 1, 3}));
        EXPECT_EQ(harness::ListItems(list),
                  (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "Beta", "gamma"}));
        char buf[16];
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 6);
        EXPECT_STREQ(buf, "ALPHA2");
        // Five items have the indexes 0 to 4, so 5 is the first that must fail.
        EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
        EXPECT_EQ(SendMessage(list, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(buf)), LB_ERR);
        // Deleting returns the number of items left, not the index.
        EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 4);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
        EndDialog(dlg, 1);
    });
    Run("Sorted");
}

TEST_F(DialogTest, ModelessDialogLeavesTheOwnerEnabledAndTakesItsKeys) {
    const HWND dlg = CreateDialog(HINSTANCE(), "Entry", owner_, TestProc);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    // A modeless dialog also puts the focus on its first tab stop without waiting for a loop.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));

    MSG m;
    m.hwnd = GetDlgItem(dlg, kEdit);
    m.message = WM_KEYDOWN;
    m.wParam = VK_ESCAPE;
    // Keeps the dialog open after the Escape, since the checks below still need it.
    P().cancelsToIgnore = 1;
    EXPECT_TRUE(IsDialogMessage(dlg, &m));
    EXPECT_EQ(Commands(BN_CLICKED, IDCANCEL).size(), 1u);

    // A message that means nothing to the dialog still counts as its own when it is addressed to
    // one of its controls; one for the owner does not.
    m.message = WM_NULL;
    EXPECT_TRUE(IsDialogMessage(dlg, &m));
    m.hwnd = owner_;
    EXPECT_FALSE(IsDialogMessage(dlg, &m));

    harness::PressKey(GetDlgItem(dlg, kEdit), VK_RETURN);
    EXPECT_EQ(Commands(BN_CLICKED, IDOK).size(), 1u);
    EXPECT_FALSE(IsWindowVisible(dlg)) << "EndDialog hides a modeless dialog";
    // EndDialog only hid the window, so it still exists and the creator has to destroy it.
    EXPECT_TRUE(DestroyWindow(dlg));
}

TEST_F(DialogTest, DialogUnitsFollowTheFont) {
    const LONG units = GetDialogBaseUnits();
    // The low word is the average character width and the high word the height, in pixels.
    const int cx = LOWORD(static_cast<DWORD>(units));
    const int cy = HIWORD(static_cast<DWORD>(units));
    ASSERT_GT(cx, 0);
    ASSERT_GT(cy, 0);
    const HWND dlg = CreateDialog(HINSTANCE(), "Entry", owner_, TestProc);
    RECT client;
    GetClientRect(dlg, &client);
    // A horizontal dialog unit is a quarter of the width and a vertical one an eighth of the
    // height. With base units of 8 by 16, the 200 by 140 of the template would be 400 by 280
    // pixels.
    EXPECT_EQ(client.right, 200 * cx / 4);
    EXPECT_EQ(client.bottom, 140 * cy / 8);
    RECT r{4, 8, 40, 16};
    EXPECT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r, (RECT{4 * cx / 4, 8 * cy / 8, 40 * cx / 4, 16 * cy / 8}));
    DestroyWindow(dlg);
}

// The decoration goes around the client area the template gives, both when
// it is assumed and once the window system has put its own on.
TEST_F(DialogTest, TheTemplateSizesTheClientAreaWhateverTheDecoration) {
    // Left 4, top 20, right 4, bottom 4. The uneven top shows up if the caption's height is taken
    // from the client area.
    platform::detail::SetAssumedFrameMargins(QMargins(4, 20, 4, 4));
    const LONG units = GetDialogBaseUnits();
    const int width = 200 * LOWORD(static_cast<DWORD>(units)) / 4;
    const int height = 140 * HIWORD(static_cast<DWORD>(units)) / 8;
    const auto expectClient = [&](HWND dlg) {
        RECT client;
        ASSERT_TRUE(GetClientRect(dlg, &client));
        EXPECT_EQ(client.right, width);
        EXPECT_EQ(client.bottom, height);
    };
    // The client area is measured in two separate steps, so a size that shifts after the dialog
    // first appears is caught too.
    harness::OnIdle([&](HWND dlg) {
        expectClient(dlg);
        RECT outer;
        ASSERT_TRUE(GetWindowRect(dlg, &outer));
        // The outer rectangle holds the decoration as well, so it can't be smaller than the client
        // area.
        EXPECT_GE(outer.right - outer.left, width);
        EXPECT_GE(outer.bottom - outer.top, height);
    });
    harness::OnIdle([&](HWND dlg) {
        expectClient(dlg);
        EndDialog(dlg, IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
}

TEST_F(DialogTest, TheDialogIsPaintedInTheButtonFaceGrey) {
    const HWND dlg = CreateDialog(HINSTANCE(), "Entry", owner_, TestProc);
    // The painting has to be done before the picture is taken.
    harness::RunUntilIdle();
    const harness::Image image = harness::WindowImage(dlg);
    ASSERT_GT(image.width, 0);
    // Opaque grey with 0xC0 in each channel. The two opposite corners are free of controls, so
    // they show the dialog's own background.
    EXPECT_EQ(image.at(0, 0), 0xFFC0C0C0u);
    EXPECT_EQ(image.at(image.width - 1, image.height - 1), 0xFFC0C0C0u);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, TabStopsInOrderSkippingDisabledControls) {
    const HWND dlg = CreateDialog(HINSTANCE(), "Entry", owner_, TestProc);
    EnableWindow(GetDlgItem(dlg, kList), FALSE);
    // The disabled list is left out between the text and the check box, the label is no tab stop,
    // and after Cancel the order starts again at the first edit.
    const int forward[] = {kEdit, kText, kCheck, IDOK, IDCANCEL, kEdit};
    HWND at;
    for (int id : forward) {
        // The first call passes a null handle, which starts the search at the first tab stop.
        at = GetNextDlgTabItem(dlg, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), id);
    }
    // Going backwards from the first tab stop wraps round to the last.
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, kEdit), TRUE)), IDCANCEL);
    DestroyWindow(dlg);
}

}  // namespace
