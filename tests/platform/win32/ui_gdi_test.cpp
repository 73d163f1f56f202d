// GDI painting read back from the X server: fills, frames and clip
// exclusion land on the right pixels, a paint touches only its update region,
// and DrawTextA wraps and centres text where its DT_CALCRECT says it goes.
#include "tests/platform/win32/ui_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace uitest;

namespace {

// A colour with 0 to 255 per channel, compared by tolerance rather than equality.
struct Rgb {
    int r, g, b;
    // The tolerance applies to each channel on its own: against 255, a read of 231 passes and 230
    // fails.
    bool near(Rgb o, int tol = 24) const
    {
        return std::abs(r - o.r) <= tol && std::abs(g - o.g) <= tol && std::abs(b - o.b) <= tol;
    }
};
const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// A one-time copy of a screen rectangle, fetched through an X connection of its own. Painting done
// after construction does not show up in it, so build it only once the paint under test has
// finished.
class Pixels {
public:
    explicit Pixels(int x, int y, int w, int h) : d_(XOpenDisplay(nullptr))
    {
        XSync(d_, False);
        // Reading the root window makes x and y screen coordinates and takes in whatever is
        // visible there, child windows included.
        image_ = XGetImage(d_, DefaultRootWindow(d_), x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    }
    ~Pixels()
    {
        // XDestroyImage calls through the image itself, so a failed grab, which leaves null, has
        // to skip it.
        if (image_)
            XDestroyImage(image_);
        XCloseDisplay(d_);
    }
    Rgb at(int x, int y) const
    {
        // x and y count from the corner of the grabbed rectangle. The shifts expect red in bits 16
        // to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF0000 becomes 255, 0, 0.
        unsigned long p = XGetPixel(image_, x, y);
        return Rgb{(int)((p >> 16) & 0xFF), (int)((p >> 8) & 0xFF), (int)(p & 0xFF)};
    }
    bool ok() const { return image_ != nullptr; }

private:
    Display* d_;
    XImage* image_ = nullptr;
};

class GdiTest : public UiTest {
protected:
    // The tests open the window and grab the pixels with these same values. As the popup has no
    // border or caption, client point (20, 20) is also at(20, 20).
    static constexpr int kX = 700, kY = 100, kW = 200, kH = 160;
    HWND window_ = nullptr;
    int paints_ = 0;

    void Open(std::function<void(HWND, HDC)> paint)
    {
        // Installed before Make, because a window created visible may be painted at once. The
        // count rises after the callback returns, so a new count means a finished paint.
        painter() = [this, paint](HWND w, HDC dc) {
            paint(w, dc);
            ++paints_;
        };
        window_ = Make(0, WS_POPUP | WS_VISIBLE, kX, kY, kW, kH);
        ASSERT_TRUE(window_);
        // The expose of the mapping is queued for us once the server shows the
        // window; one paint after that leaves no late repaint to come.
        ASSERT_TRUE(WaitViewable(window_));
        const int before = paints_;
        InvalidateRect(window_, nullptr, FALSE);
        // Both conditions matter: a paint newer than the count taken above, and no update region
        // left that could repaint during the test.
        ASSERT_TRUE(PumpUntil([&] { return paints_ > before && !GetUpdateRect(window_, nullptr, FALSE); }));
    }
};

TEST_F(GdiTest, FillFrameAndExcludedClipLandOnTheirPixels)
{
    RECT box{100, 20, 180, 100};
    Open([&](HWND, HDC dc) {
        RECT all{0, 0, kW, kH}, red{20, 20, 80, 60}, ring{90, 10, 190, 110};
        FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        HBRUSH r = CreateSolidBrush(RGB(255, 0, 0)), b = CreateSolidBrush(RGB(0, 0, 255)),
               g = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &red, r);
        FillRect(dc, &box, (HBRUSH)(COLOR_WINDOW + 1));
        FrameRect(dc, &box, b);
        // Cutting a hole out of the client area leaves a region that is no longer a rectangle,
        // hence COMPLEXREGION.
        EXPECT_EQ(ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom), COMPLEXREGION);
        // The ring reaches 10 pixels beyond the box on every side and would cover it entirely, so
        // only the clip keeps the box's white and blue.
        FillRect(dc, &ring, g);
        DeleteObject(r);
        DeleteObject(b);
        DeleteObject(g);
    });
    Pixels px(kX, kY, kW, kH);
    ASSERT_TRUE(px.ok());
    // Rectangles include left and top but not right and bottom: the red fill covers x 20 to 79 and
    // y 20 to 59, so (80, 60) stays black. Likewise (179, 99) is the last frame pixel and (180,
    // 100) already belongs to the ring.
    struct Probe {
        int x, y;
        Rgb expected;
        const char* what;
    } probes[] = {
        {50, 40, kRed, "inside the fill"},
        {20, 20, kRed, "fill's top-left is inclusive"},
        {80, 60, kBlack, "fill's bottom-right is exclusive"},
        {19, 40, kBlack, "left of the fill"},
        {100, 20, kBlue, "frame corner"},
        {179, 99, kBlue, "frame's far corner"},
        {101, 21, kWhite, "inside the frame"},
        {140, 60, kWhite, "excluded box keeps its paint"},
        {95, 60, kGreen, "ring left of the box"},
        {180, 100, kGreen, "ring past the box"},
        {195, 150, kBlack, "outside everything"},
    };
    for (const Probe& p : probes) {
        Rgb got = px.at(p.x, p.y);
        EXPECT_TRUE(got.near(p.expected))
            << p.what << " at " << p.x << "," << p.y << ": " << got.r << "," << got.g << "," << got.b;
    }
}

TEST_F(GdiTest, PaintTouchesOnlyTheUpdateRegion)
{
    // The paint callback holds this by reference, so flipping it after Open turns later paints red
    // over the black first one.
    bool red = false;
    Open([&](HWND, HDC dc) {
        RECT all{0, 0, kW, kH};
        HBRUSH brush = red ? CreateSolidBrush(RGB(255, 0, 0)) : (HBRUSH)GetStockObject(BLACK_BRUSH);
        // The fill always asks for the whole client area; only the clip to the update region can
        // hold it back.
        FillRect(dc, &all, brush);
        if (red)
            DeleteObject(brush);
    });
    red = true;
    RECT a{10, 10, 30, 30}, b{150, 100, 170, 120};
    InvalidateRect(window_, &a, FALSE);
    InvalidateRect(window_, &b, FALSE);
    // Paints synchronously, so no message pumping is needed before the pixels are read.
    UpdateWindow(window_);
    EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
    Pixels px(kX, kY, kW, kH);
    EXPECT_TRUE(px.at(20, 20).near(kRed));
    EXPECT_TRUE(px.at(160, 110).near(kRed));
    // This point lies inside the bounding box of the two rectangles, 10 to 170 by 10 to 120, so it
    // would turn red if they were merged into one.
    EXPECT_TRUE(px.at(60, 60).near(kBlack)) << "between the two rectangles nothing is repainted";
    EXPECT_TRUE(px.at(30, 30).near(kBlack));
}

TEST_F(GdiTest, WrappedCentredTextLandsWhereCalcRectPutsIt)
{
    const char* text = "Wide water waves wander";
    RECT box{20, 20, 180, 140};
    int height = 0, oneLine = 0;
    RECT measured{};
    Open([&](HWND, HDC dc) {
        RECT all{0, 0, kW, kH};
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        FrameRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
        // DT_CALCRECT rewrites the rectangle it is given, so each measurement works on a copy of
        // the box.
        RECT word = box;
        oneLine = DrawTextA(dc, "Wide", -1, &word, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        measured = box;
        height = DrawTextA(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        RECT at = box;
        // DT_VCENTER works only with single-line text, so the top is worked out by hand: a height
        // of 40 in the box from 20 to 140 gives (160 - 40) / 2 = 60.
        at.top = (box.top + box.bottom - height) / 2;
        DrawTextA(dc, text, -1, &at, DT_WORDBREAK | DT_CENTER);
    });
    ASSERT_GT(oneLine, 0);
    EXPECT_GE(height, 2 * oneLine) << "the text wraps onto two lines or more in 160 pixels";
    EXPECT_EQ(measured.bottom - measured.top, height);
    EXPECT_EQ(measured.right, box.right) << "a wrapped text keeps the box width";

    Pixels px(kX, kY, kW, kH);
    // The bounds start inside out, so the first dark pixel sets all four, and maxX stays -1 if
    // none is found.
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    // Starting and stopping one pixel inside the box keeps its black frame from counting as text.
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x)
            if (px.at(x, y).r < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "text was drawn";
    // The box centre is (100, 80). The slack is there because the bounds follow the inked pixels,
    // not the full character cells.
    EXPECT_NEAR((minX + maxX) / 2.0, (box.left + box.right) / 2.0, 4.0) << "centred across";
    EXPECT_NEAR((minY + maxY) / 2.0, (box.top + box.bottom) / 2.0, 5.0) << "centred down";
    EXPECT_LE(maxY - minY + 1, height);
    EXPECT_GE(maxY - minY + 1, height / 2);
    EXPECT_LT(maxX - minX, box.right - box.left) << "wrapped within the box";
}

TEST_F(GdiTest, CallsOnBadHandlesFail)
{
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(FillRect(nullptr, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(DrawTextA((HDC)(uintptr_t)0x1234, "x", -1, &r, 0), 0);
    HWND w = Make(0, WS_POPUP, 0, 0, 10, 10);
    HDC dc = GetDC(w);
    ASSERT_TRUE(dc);
    // The DC and rectangle are valid here, which leaves the brush as the only reason to fail.
    EXPECT_EQ(FillRect(dc, &r, (HBRUSH)(uintptr_t)0x999999), 0) << "an unknown brush paints nothing";
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);
}

} // namespace
