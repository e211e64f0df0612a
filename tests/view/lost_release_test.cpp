// Drags that do not end the ordinary way: a release that never reached the
// view, and a command that removes the dragged record before the release.
#include <gtest/gtest.h>

#include "model/selection_commands.h"
#include "tests/view/mouse_fixture.h"

namespace {

using mousetest::Bytes;
using mousetest::Shape;

class LostReleaseTest : public mousetest::MouseFixture {};

// A message box can take a move's release; the next press must not leave
// the object held (invisible, never saved back) with the mouse captured.
TEST_F(LostReleaseTest, APressDuringAMoveGoesOnWithTheMove) {
    Add(Shape{.frame = {1.0f, 1.0f, 2.0f, 2.0f}, .selected = true});
    UpdateSelectionSummary();
    Press(225, 225);
    ASSERT_EQ(tracking.moving, 1);
    Move(255, 240);
    Press(255, 240);  // the release before it was lost
    Move(265, 245);
    Release(265, 245);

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
    Add(Shape{.frame = {1.0f, 1.0f, 2.0f, 2.0f}, .selected = true});
    Add(Shape{.frame = {3.0f, 1.0f, 4.0f, 2.0f}});
    UpdateSelectionSummary();
    Press(225, 225);
    ASSERT_EQ(tracking.moving, 1);
    Move(245, 245);
    ClearCommand();
    const Bytes cleared = Buffer();
    ASSERT_EQ(cleared.size(), rec::kPlainLength + 1u);  // one record and the end byte
    Release(245, 245);

    EXPECT_EQ(Buffer(), cleared);
    EXPECT_EQ(tracking.moving, 0);
    EXPECT_EQ(GetCapture(), HWND());
}

}  // namespace
