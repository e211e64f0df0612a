// Clip boxes and clip rectangles: a logical rectangle meets the box exactly
// when its pixels meet what may be drawn, under any mapping; clip rectangles narrow what
// is drawn, also when recorded and played back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "tests/platform/pixel_surface.h"

namespace {

using pixeltest::Picture;
using pixeltest::Surface;

struct Mapping {
    const char* name;
    int windowExt, viewportExt;  // both axes; 0: MM_TEXT
    int windowOrg, viewportOrg;
    bool flipX;  // a negative viewport extent along x
};

void Apply(HDC dc, const Mapping& m) {
    if (m.windowExt == 0) {
        SetWindowOrg(dc, m.windowOrg, m.windowOrg);
        SetViewportOrg(dc, m.viewportOrg, m.viewportOrg);
        return;
    }
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, m.windowExt, m.windowExt);
    SetViewportExt(dc, m.flipX ? -m.viewportExt : m.viewportExt, m.viewportExt);
    SetWindowOrg(dc, m.windowOrg, m.windowOrg);
    SetViewportOrg(dc, m.flipX ? m.viewportOrg + 40 : m.viewportOrg, m.viewportOrg);
}

// Device pixel of a logical point along one axis.
int Dev(HDC dc, int v, bool x) {
    POINT p{x ? v : 0, x ? 0 : v};
    LPtoDP(dc, &p, 1);
    return x ? p.x : p.y;
}

// The units [v, v + k) cover the pixels between those of v and v + k, as a
// block transfer does; whether those meet [lo, hi). Null when they cover
// none (a reduction), as such a transfer draws nothing anywhere.
int MeetsClip(HDC dc, int v, int k, bool x, int lo, int hi) {
    const int a = Dev(dc, v, x);
    const int b = Dev(dc, v + k, x);
    if (a == b) {
        return -1;
    }
    return std::max(lo, std::min(a, b)) < std::min(hi, std::max(a, b)) ? 1 : 0;
}

TEST(ClipBox, MeetsExactlyWhatDrawsOnDrawablePixels) {
    const Mapping mappings[] = {
        {"text", 0, 0, 0, 0, false},
        {"text, shifted", 0, 0, 7, -3, false},
        {"quarter", 256, 64, 1, 0, false},
        {"a third", 3, 1, -5, 2, false},
        {"four", 256, 1024, 3, 0, false},
        {"three halves", 2, 3, 0, 1, false},
        {"quarter, x flipped", 256, 64, 0, 0, true},
        {"four, x flipped", 256, 1024, 2, 0, true},
    };
    struct Clip {
        const char* name;
        bool set;
        RECT logical;
    };
    const Clip clips[] = {
        {"whole surface", false, {}},
        {"part", true, {6, 5, 23, 17}},
        {"reversed", true, {23, 17, 6, 5}},
    };
    for (const Mapping& m : mappings) {
        for (const Clip& c : clips) {
            SCOPED_TRACE(std::string(m.name) + ", " + c.name);
            Surface s(40, 30);
            Apply(s.dc(), m);
            // The drawable pixels, worked out here from the mapping.
            int lo[2] = {0, 0};
            int hi[2] = {40, 30};
            if (c.set) {
                EXPECT_NE(IntersectClipRect(s.dc(), c.logical.left, c.logical.top, c.logical.right,
                                            c.logical.bottom),
                          ERROR);
                const int ends[2][2] = {{c.logical.left, c.logical.right},
                                        {c.logical.top, c.logical.bottom}};
                for (int axis = 0; axis < 2; ++axis) {
                    const int a = Dev(s.dc(), ends[axis][0], axis == 0);
                    const int b = Dev(s.dc(), ends[axis][1], axis == 0);
                    lo[axis] = std::max(lo[axis], std::min(a, b));
                    hi[axis] = std::min(hi[axis], std::max(a, b));
                }
            }
            RECT box;
            ASSERT_EQ(GetClipBox(s.dc(), &box),
                      lo[0] < hi[0] && lo[1] < hi[1] ? SIMPLEREGION : NULLREGION);
            // Every run of units whose pixels meet the clip meets the box,
            // and no other.
            for (const int k : {1, 3, 7}) {
                for (int v = -700; v < 700; ++v) {
                    const int x = MeetsClip(s.dc(), v, k, true, lo[0], hi[0]);
                    if (x >= 0) {
                        EXPECT_EQ(v < box.right && v + k > box.left, x == 1)
                            << "x " << v << "+" << k;
                    }
                    const int y = MeetsClip(s.dc(), v, k, false, lo[1], hi[1]);
                    if (y >= 0) {
                        EXPECT_EQ(v < box.bottom && v + k > box.top, y == 1)
                            << "y " << v << "+" << k;
                    }
                }
            }
        }
    }
}

TEST(ClipRect, NarrowsWhatIsDrawn) {
    Surface s(10, 6);
    EXPECT_EQ(IntersectClipRect(s.dc(), 2, 1, 8, 5), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(s.dc(), 5, 0, 20, 4), SIMPLEREGION);
    PatBlt(s.dc(), 0, 0, 10, 6, BLACKNESS);
    EXPECT_EQ(s.Pixels(), (Picture{
                              "..........",
                              ".....###..",
                              ".....###..",
                              ".....###..",
                              "..........",
                              "..........",
                          }));
    RECT box;
    EXPECT_EQ(GetClipBox(s.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 4);
    // Nothing left: nothing drawn, an empty box.
    EXPECT_EQ(IntersectClipRect(s.dc(), 0, 0, 3, 3), NULLREGION);
    PatBlt(s.dc(), 0, 0, 10, 6, WHITENESS);
    EXPECT_EQ(s.Pixels()[1], ".....###..");
    EXPECT_EQ(GetClipBox(s.dc(), &box), NULLREGION);
    EXPECT_TRUE(IsRectEmpty(&box));

    EXPECT_EQ(GetClipBox(HDC(), &box), ERROR);
    EXPECT_EQ(GetClipBox(s.dc(), nullptr), ERROR);
    EXPECT_EQ(IntersectClipRect(HDC(), 0, 0, 1, 1), ERROR);
}

// A recording has no clip box until a clip rectangle is set on it; the
// rectangle is recorded, clips playback and is gone afterwards.
TEST(ClipRect, RecordedAndPlayedBack) {
    HDC m = CreateMetaFile(nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(m, &box), ERROR);
    SetMapMode(m, MM_ANISOTROPIC);
    SetWindowExt(m, 2, 2);
    SetViewportExt(m, 1, 1);
    EXPECT_EQ(IntersectClipRect(m, 2, 2, 12, 8), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(m, &box), SIMPLEREGION);
    // Pixels 1 to 5 across. At half size units 2 and 3 make pixel 1; unit 2
    // alone covers no pixel, so the box starts at 3.
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 12);
    EXPECT_EQ(box.bottom, 8);
    PatBlt(m, 0, 0, 20, 12, BLACKNESS);
    HMETAFILE mf = CloseMetaFile(m);

    Surface s(10, 6);
    EXPECT_TRUE(PlayMetaFile(s.dc(), mf));
    EXPECT_EQ(s.Pixels(), (Picture{
                              "..........",
                              ".#####....",
                              ".#####....",
                              ".#####....",
                              "..........",
                              "..........",
                          }));
    PatBlt(s.dc(), 0, 0, 10, 6, BLACKNESS);
    EXPECT_EQ(s.Pixels()[0], "##########") << "the clip went with the playback";
    DeleteMetaFile(mf);
}

}  // namespace
