// Records, memory surfaces and a frame that records posted messages, for
// the renderer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/document.h"
#include "model/object_record.h"
#include "model/selection.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "view/view_transform.h"

namespace rendertest {

// A plain record of kind, frame in inches and angle; bounds = frame.
inline std::vector<BYTE> Record(BYTE kind, float x1, float y1, float x2, float y2,
                                std::int16_t angle = 0, std::uint16_t length = rec::kArcLength) {
    // The buffer starts zeroed, so a field that is not set below reads as 0; the record is
    // therefore unselected until a caller sets kSelected.
    std::vector<BYTE> r(length, 0);
    rec::SetByte(r.data(), rec::kKind, kind);
    rec::SetLength(r.data(), length);
    rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(BLACK_BRUSH));
    rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_SOLID));
    rec::SetWord(r.data(), rec::kPenWidth, static_cast<std::uint16_t>(1));
    rec::SetWord(r.data(), rec::kBkMode, static_cast<std::uint16_t>(TRANSPARENT));
    rec::SetWord(r.data(), rec::kRop2, static_cast<std::uint16_t>(R2_COPYPEN));
    rec::SetWord(r.data(), rec::kAngle, angle);
    rec::SetWord(r.data(), rec::kSheet, static_cast<std::uint16_t>(1));
    rec::SetRect(r.data(), rec::kBounds, rec::FRect{x1, y1, x2, y2});
    rec::SetRect(r.data(), rec::kFrame, rec::FRect{x1, y1, x2, y2});
    return r;
}

// A colour memory surface, white.
class Surface {
  public:
    // The bitmap is made to match the screen and not dc_: a new memory context holds a monochrome
    // bitmap, and one made to match it would have no colours. old_ keeps that first bitmap for the
    // destructor.
    Surface(int width, int height) : width_(width), height_(height) {
        HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        DeleteDC(screen);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
    // A bitmap cannot be deleted while it is selected, so the first bitmap goes back in before
    // anything is freed.
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // The surface owns its context and bitmap; a copy would free both handles a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    // The mask keeps the three colour bytes. A point outside the surface, for which GetPixel gives
    // CLR_INVALID, reads as white.
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
    // Row by row from the top left, so pixel (x, y) is at index y * width + x. Two surfaces
    // compare equal only if their pixels agree in this order.
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> p;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                p.push_back(At(x, y));
            }
        }
        return p;
    }
    // Takes a stock object index such as LTGRAY_BRUSH; stock brushes are shared and need no
    // deletion.
    void Fill(int brush) {
        RECT r{0, 0, width_, height_};
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(brush)));
    }

  private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);

inline LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// 100 device units per inch, a frame window, the view's handle size 2.
class RenderTest : public ::testing::Test {
  protected:
    // Puts the global metrics, view, selection and app back to known values, so that no test sees
    // what the one before it left. A derived fixture calls this first and then makes its own
    // changes.
    void SetUp() override {
        harness::Start();
        metrics = DeviceMetrics{};
        metrics.xScale = metrics.yScale = 100.0f;
        view = ViewTransform{};
        view.handleHalfWidth = view.handleHalfHeight = 2;
        selection = SelectionSummary{};
        app = AppWindows{};
        WNDCLASS frame;
        frame.lpfnWndProc = FrameProc;
        frame.lpszClassName = "RenderTestFrame";
        RegisterClass(&frame);
        app.hwndMain = CreateWindow("RenderTestFrame", "Quillmar", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                    300, nullptr, nullptr, nullptr, nullptr);
        // Lets the messages of the window's creation run before the test body starts.
        harness::RunUntilIdle();
    }
    void TearDown() override {
        harness::Stop();
        // Drops the window handle from the global state once the harness has stopped.
        app = AppWindows{};
    }

    // Removes the corrupt-buffer posts to the frame and counts them.
    static int TakeCorruptPosts() {
        int n = 0;
        MSG msg;
        // The filter names one message, so other posts stay queued. PM_REMOVE takes each match
        // out, so a second call counts just the posts made since the first.
        while (PeekMessage(&msg, app.hwndMain, UM_BUFFERCORRUPT, UM_BUFFERCORRUPT, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 0u);
            EXPECT_EQ(msg.lParam, 0);
            ++n;
        }
        return n;
    }
};

}  // namespace rendertest
