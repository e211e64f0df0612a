// Drags that do not end the ordinary way: a release that never reached the
// view, and a command that removes the dragged record before the release.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/selection_commands.h"
#include "model/undo.h"
#include "platform/harness.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "shell/app.h"
#include "tests/render/render_fixture.h"
#include "tests/view/view_fixture.h"
#include "view/handles.h"
#include "view/pointer.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

class LostReleaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        viewtest::ResetViewState();
        tracking = TrackingState{};
        pointer = PointerState{};
        modes = ViewModes{};
        undo = UndoState{};
        pending = PendingChanges{};
        selection = SelectionSummary{};
        objects = ObjectBufferState{};
        metrics.logPixelsX = metrics.logPixelsY = 150;
        metrics.xScale = metrics.yScale = 150.0f;
        metrics.maxSheetWidth = 32760.0f / metrics.xScale;
        metrics.maxSheetHeight = 32760.0f / metrics.yScale;
        settings.snapOn = 0;
        ASSERT_TRUE(AllocateObjectBlocks());
        viewtest::CreateFrameAndView();
        viewtest::LayOutViewArea(600, 400);
        harness::RunUntilIdle();
    }
    void TearDown() override {
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
        view = ViewTransform{};
        tracking = TrackingState{};
        modes = ViewModes{};
    }

    // Filled rectangles, so that a press anywhere inside hits them.
    static void Add(float x1, float y1, float x2, float y2, bool selected) {
        Bytes r = rendertest::Record(OB_RECTANGLE, x1, y1, x2, y2, 0, rec::kPlainLength);
        rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(selected ? 1 : 0));
        ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
    }
    static Bytes Buffer() {
        LockedBlock block(objects.hObjects);
        return Bytes(block.data(), block.data() + objects.objectBytesUsed);
    }
    // At zoom 1 device unit u lies on pixel u - 1.
    static void Press(int ux, int uy) { harness::Press(app.hwndView, ux - 1, uy - 1); }
    static void Move(int ux, int uy) { harness::Move(app.hwndView, ux - 1, uy - 1); }
    static void Release(int ux, int uy) { harness::Release(app.hwndView, ux - 1, uy - 1); }
};

// A message box can take a move's release; the next press must not leave
// the object held (invisible, never saved back) with the mouse captured.
TEST_F(LostReleaseTest, APressDuringAMoveGoesOnWithTheMove) {
    Add(1.0f, 1.0f, 2.0f, 2.0f, true);
    UpdateSelectionSummary();
    Press(225, 225);
    harness::RunUntilIdle();
    ASSERT_EQ(tracking.moving, 1);
    Move(255, 240);
    harness::RunUntilIdle();
    Press(255, 240);  // the release before it was lost
    harness::RunUntilIdle();
    Move(265, 245);
    Release(265, 245);
    harness::RunUntilIdle();

    EXPECT_EQ(tracking.moving, 0);
    EXPECT_EQ(GetCapture(), HWND());
    const Bytes after = Buffer();
    EXPECT_EQ(rec::GetUWord(after.data(), rec::kHeld), 0);
    const rec::FRect f = rec::GetRect(after.data(), rec::kFrame);
    EXPECT_FLOAT_EQ(f.x1, 1.0f + 40.0f / 150.0f);
    EXPECT_FLOAT_EQ(f.y1, 1.0f + 20.0f / 150.0f);
}

// Clear from its key while the button is held removes the dragged record;
// the release must not write the edit copy over the record that took its
// place.
TEST_F(LostReleaseTest, ARecordRemovedDuringTheDragIsNotWrittenBack) {
    Add(1.0f, 1.0f, 2.0f, 2.0f, true);
    Add(3.0f, 1.0f, 4.0f, 2.0f, false);
    UpdateSelectionSummary();
    Press(225, 225);
    harness::RunUntilIdle();
    ASSERT_EQ(tracking.moving, 1);
    Move(245, 245);
    harness::RunUntilIdle();
    ClearCommand();
    const Bytes cleared = Buffer();
    ASSERT_EQ(cleared.size(), rec::kPlainLength);
    Release(245, 245);
    harness::RunUntilIdle();

    EXPECT_EQ(Buffer(), cleared);
    EXPECT_EQ(tracking.moving, 0);
    EXPECT_EQ(GetCapture(), HWND());
}

}  // namespace
