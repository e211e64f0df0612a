// The dialogs with the program's templates, owned by a frame as in the
// program, over a fresh object buffer and document.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/value_dialog.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "state/app.h"
#include "view/handles.h"

// Gives a dialog test a started harness, the program's resources, allocated object blocks, cleared
// globals and a visible frame window in app.hwndMain. A test first queues its steps with
// harness::OnIdle and then calls Run, which blocks until a step or the dialog itself ends it. The
// globals are cleared both before and after a test, so that none sees what another left behind.
class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        // Must come before the allocation, because resetting objects afterwards would lose the new
        // blocks' handles.
        ResetState();
        ASSERT_TRUE(AllocateObjectBlocks());
        WNDCLASS wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "DialogsTestFrame";
        ASSERT_NE(RegisterClass(&wc), 0);
        app.hwndMain = CreateWindow("DialogsTestFrame", "Quillmar", WS_OVERLAPPEDWINDOW, 0, 0, 900,
                                    700, HWND(), HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(app.hwndMain);
        ShowWindow(app.hwndMain, SW_SHOW);
        harness::ClearMessageBoxes();
    }
    void TearDown() override {
        // A failure that a test armed but did not use up must not reach the next test.
        platform::test::ResetMemoryFaults();
        harness::Stop();
        // Needs the handles still held in objects, so it runs before ResetState overwrites them.
        FreeObjectBlocks();
        ResetState();
    }

    static void ResetState() {
        app = AppWindows{};
        objects = ObjectBufferState{};
        settings = DocumentSettings{};
        tracking = TrackingState{};
        valueDialog = ValueDialogState{};
    }

    static LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

    // Runs a dialog owned by the frame; the steps queued with OnIdle drive it.
    static int Run(const char* name, DLGPROC proc) {
        return DialogBox(HINSTANCE(), name, app.hwndMain, proc);
    }

    static std::string ItemText(HWND dlg, int id) {
        // Larger than the 65280-byte limit of the object buffer, so a text from a record is read
        // back whole.
        std::vector<char> text(70000, '\0');
        GetDlgItemText(dlg, id, text.data(), static_cast<int>(text.size()));
        return text.data();
    }
    static void Click(HWND dlg, int id) { harness::ClickControl(GetDlgItem(dlg, id)); }
};
