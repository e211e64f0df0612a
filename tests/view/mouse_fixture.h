// The real view window in a frame, driven by mouse input through the
// message loop: records to press on, the pointer in device units, a stand-in
// for the text dialog and an objects window that counts what it is told.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/system/memory.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "tests/view/view_fixture.h"
#include "view/handles.h"
#include "view/mouse.h"
#include "view/pointer.h"
#include "view/view_modes.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

namespace mousetest {

using Bytes = std::vector<BYTE>;

// A record to press on: black one-unit pen, CopyPen, transparent, the
// black brush unless told otherwise; bounds the frame.
struct Shape {
    BYTE kind = OB_RECTANGLE;
    rec::FRect frame{1.0f, 1.0f, 2.0f, 2.0f};
    bool selected = false;
    std::uint16_t brush = BLACK_BRUSH;
    std::int16_t angle = 0;
};

inline std::uint16_t LengthOf(BYTE kind) {
    switch (kind) {
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        case OB_TEXT:
            return rec::kTextBaseLength + 4;
        default:
            return rec::kPlainLength;
    }
}

inline Bytes Record(const Shape& s) {
    const std::uint16_t length = LengthOf(s.kind);
    Bytes r(length, 0);
    rec::SetByte(r.data(), rec::kKind, s.kind);
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(s.selected ? 1 : 0));
    rec::SetWord(r.data(), rec::kBrush, s.brush);
    rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_SOLID));
    rec::SetWord(r.data(), rec::kPenWidth, std::uint16_t{1});
    rec::SetWord(r.data(), rec::kBkMode, static_cast<std::uint16_t>(TRANSPARENT));
    rec::SetWord(r.data(), rec::kRop2, static_cast<std::uint16_t>(R2_COPYPEN));
    rec::SetWord(r.data(), rec::kAngle, s.angle);
    rec::SetWord(r.data(), rec::kSheet, std::int16_t{1});
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    rec::SetRect(r.data(), rec::kBounds, s.frame);
    rec::SetRect(r.data(), rec::kFrame, s.frame);
    if (s.kind == OB_RRECTANGLE) {
        rec::SetFloat(r.data(), rec::kCornerWidth, 0.125f);
        rec::SetFloat(r.data(), rec::kCornerHeight, 0.125f);
    }
    if (s.kind == OB_TEXT) {
        std::memcpy(r.data() + rec::kFaceName, "Helv", 5);
        rec::SetWord(r.data(), rec::kPointSize8, std::uint16_t{96});
        rec::SetWord(r.data(), rec::kJustifyLeft, std::uint16_t{1});
        std::memcpy(r.data() + rec::kText, "abc", 4);
    }
    return r;
}

// What the stand-in text dialog saw each time it opened.
struct TextDialogCall {
    std::uint32_t offset = 0;  // tracking.editTextOffset
    BYTE kind = 0;             // of the record there
    bool captured = false;     // the view still held the mouse
    bool tracking = false;     // a drag was still under way
};

inline std::vector<TextDialogCall> textDialogCalls;
inline int textDialogResult = 0;
// Runs inside the dialog, on the record it edits.
inline std::function<void(BYTE* record)> textDialogEdit;

inline int StandInTextDialog(HWND) {
    TextDialogCall call;
    call.offset = tracking.editTextOffset;
    call.captured = GetCapture() == app.hwndView;
    call.tracking = tracking.moving != 0 || tracking.resizing != 0 || tracking.trackStages != 0;
    {
        LockedBlock block(objects.hObjects);
        if (block.data() != nullptr && call.offset < objects.objectBytesUsed) {
            BYTE* r = block.data() + call.offset;
            call.kind = rec::GetByte(r, rec::kKind);
            if (textDialogEdit) {
                textDialogEdit(r);
            }
        }
    }
    textDialogCalls.push_back(call);
    return textDialogResult;
}

// UM_TOOLSCHANGED posts that reached the objects window.
inline int toolsChangedPosts = 0;

inline LRESULT ObjectsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_TOOLSCHANGED) {
        ++toolsChangedPosts;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// 150 device units per inch, the start-up sheet of 7 by 10 inches in a
// view area of 600 by 400 pixels at zoom 1, snapping and grids off.
class MouseFixture : public ::testing::Test {
  public:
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
        settings.showGrids = 0;
        settings.showGridLines = 0;
        textDialogCalls.clear();
        textDialogResult = 0;
        textDialogEdit = nullptr;
        savedTextDialog_ = editTextDialog;
        editTextDialog = StandInTextDialog;
        toolsChangedPosts = 0;
        ASSERT_TRUE(AllocateObjectBlocks());
        viewtest::CreateFrameAndView();
        WNDCLASS objectsClass;
        objectsClass.lpfnWndProc = ObjectsProc;
        objectsClass.lpszClassName = "MouseTestObjects";
        RegisterClass(&objectsClass);
        app.hwndObjects = CreateWindow("MouseTestObjects", nullptr, WS_CHILD, 0, 0, 10, 10,
                                       app.hwndMain, nullptr, nullptr, nullptr);
        viewtest::LayOutViewArea(600, 400);
        harness::RunUntilIdle();
    }

    void TearDown() override {
        editTextDialog = savedTextDialog_;
        textDialogEdit = nullptr;
        harness::Stop();
        FreeObjectBlocks();
        app = AppWindows{};
        view = ViewTransform{};
        tracking = TrackingState{};
        pointer = PointerState{};
        modes = ViewModes{};
        undo = UndoState{};
        gridDots = GridDotJob{};
    }

    // Another sheet size or view area, laid out as the frame would.
    static void Relayout(float sheetWidth, float sheetHeight, int areaWidth, int areaHeight) {
        settings.sheetWidth = sheetWidth;
        settings.sheetHeight = sheetHeight;
        viewtest::LayOutViewArea(areaWidth, areaHeight);
        harness::RunUntilIdle();
    }

    static std::uint32_t Add(const Shape& s) {
        const std::uint32_t offset = objects.objectBytesUsed;
        const Bytes r = Record(s);
        EXPECT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        return offset;
    }

    // Paints what was added and refreshes the summary, as opening does.
    static void Show() {
        UpdateSelectionSummary();
        InvalidateRect(app.hwndView, nullptr, TRUE);
        harness::RunUntilIdle();
    }

    // Scrolls the view to (x, y) by the scroll bars' thumbs.
    static void ScrollTo(int x, int y) {
        SendMessage(app.hwndView, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(x, 0));
        SendMessage(app.hwndView, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(y, 0));
        harness::RunUntilIdle();
    }

    // The records and the end byte.
    static Bytes Buffer() {
        LockedBlock block(objects.hObjects);
        return Bytes(block.data(), block.data() + objects.objectBytesUsed + 1);
    }
    static Bytes RecordAt(std::uint32_t offset) {
        const Bytes b = Buffer();
        if (offset + rec::kMinLength > b.size()) {
            return {};
        }
        const std::uint16_t length = rec::Length(b.data() + offset);
        return Bytes(b.begin() + offset, b.begin() + offset + length);
    }
    static bool SelectedAt(std::uint32_t offset) {
        const Bytes r = RecordAt(offset);
        return !r.empty() && rec::GetUWord(r.data(), rec::kSelected) != 0;
    }
    static rec::FRect FrameAt(std::uint32_t offset) {
        const Bytes r = RecordAt(offset);
        return r.empty() ? rec::FRect{} : rec::GetRect(r.data(), rec::kFrame);
    }
    static rec::FRect BoundsAt(std::uint32_t offset) {
        const Bytes r = RecordAt(offset);
        return r.empty() ? rec::FRect{} : rec::GetRect(r.data(), rec::kBounds);
    }

    // Device unit u of the view lands on pixel (u - scroll) x zoom.
    static int PixelX(int u) { return static_cast<int>((u - view.scrollX) * view.zoom); }
    static int PixelY(int u) { return static_cast<int>((u - view.scrollY) * view.zoom); }

    // Mouse input at device units, each handled before the next arrives.
    static void Press(int ux, int uy, bool shift = false) {
        harness::Press(app.hwndView, PixelX(ux), PixelY(uy), shift);
        harness::RunUntilIdle();
    }
    static void Move(int ux, int uy, bool shift = false) {
        harness::Move(app.hwndView, PixelX(ux), PixelY(uy), shift);
        harness::RunUntilIdle();
    }
    static void Release(int ux, int uy, bool shift = false) {
        harness::Release(app.hwndView, PixelX(ux), PixelY(uy), shift);
        harness::RunUntilIdle();
    }
    // The same at client pixels, for pointers outside the view.
    static void MovePixel(int px, int py) {
        harness::Move(app.hwndView, px, py);
        harness::RunUntilIdle();
    }
    static void ReleasePixel(int px, int py) {
        harness::Release(app.hwndView, px, py);
        harness::RunUntilIdle();
    }
    // A press at the first point, moves through the others, the release at
    // the last.
    static void Drag(const std::vector<POINT>& path, bool shift = false) {
        if (path.empty()) {
            return;
        }
        Press(path.front().x, path.front().y, shift);
        for (std::size_t i = 1; i < path.size(); ++i) {
            Move(path[i].x, path[i].y, shift);
        }
        Release(path.back().x, path.back().y, shift);
    }
    static void Click(int ux, int uy, bool shift = false) {
        Press(ux, uy, shift);
        Release(ux, uy, shift);
    }

    // What the Edit menu offers after an operation of that name.
    static std::string UndoText(const std::string& name) { return "&Undo " + name + "\tAlt+BkSp"; }

    static void FinishGridDots() { ASSERT_TRUE(viewtest::FinishGridDots()); }

    // The view as it stands, and as a full repaint draws the same drawing.
    static harness::Image Screen() {
        FinishGridDots();
        return harness::WindowImage(app.hwndView);
    }
    static harness::Image FreshRepaint() {
        InvalidateRect(app.hwndView, nullptr, TRUE);
        harness::RunUntilIdle();
        return Screen();
    }
    static void ExpectSameImage(const harness::Image& a, const harness::Image& b) {
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        const harness::Difference d = harness::CompareImages(a, b, a.width, a.height);
        EXPECT_EQ(d.count, 0) << "pixels differ, the first at " << d.firstX << "," << d.firstY;
    }

    // No drag is left behind: no capture, no tracking, timer 1 stopped
    // (an Advance then changes nothing of the tracking).
    static void ExpectIdle() {
        EXPECT_EQ(GetCapture(), HWND());
        EXPECT_EQ(tracking.trackStages, 0);
        EXPECT_EQ(tracking.resizing, 0);
        EXPECT_EQ(tracking.moving, 0);
    }

  private:
    int (*savedTextDialog_)(HWND) = nullptr;
};

}  // namespace mousetest
