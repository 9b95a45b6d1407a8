// The pictures as the window shows them at load.
#include "ruler/ruler_fixture.h"

#include "toolkit/Streams.h"

#include <fstream>
#include <iterator>

using namespace tk;

namespace {

// The committed picture files, read apart from the description the program
// embeds them in.
TBitmap CommittedPicture(const std::string& name) {
    std::ifstream in(std::string(ULMEK_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return ReadBitmapFile(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                                    std::istreambuf_iterator<char>()));
}

class ArtworkWindowTest : public RulerTest {
  protected:
    const TBitmap ruler = CommittedPicture("ruler.bmp");
    const TBitmap tick = CommittedPicture("tick.bmp");
};

TEST_F(ArtworkWindowTest, TickStandsUnderTheMarkForFiftyAndTheScreenShowsThroughTheKey) {
    RunRuler([&] {
        FinishFade();
        const TBitmap& shown = RulerWindow().pixels;
        // The long mark for 50 at column 66, the tick's measuring edge under it.
        for (int y = 43; y <= 47; ++y)
            EXPECT_EQ(shown.At(66, y), clBlack) << y;
        for (int y = 48; y <= 63; ++y) {
            EXPECT_EQ(shown.At(66, y), tick.At(0, y - 48)) << y;
            EXPECT_NE(shown.At(66, y), clFuchsia) << y;
            EXPECT_EQ(shown.At(65, y), clFuchsia) << "the gap left of the tick, row " << y;
            EXPECT_EQ(shown.At(15, y), ruler.At(15, y)) << "the tab's measuring edge, row " << y;
        }
        // At the working opacity of 216 a pixel shows 216/255 of itself over
        // 39/255 of what lies beneath, rounded: the black of the mark for 50
        // over the desktop's 3A6EA5 is 09 11 19 (58 * 39 / 255 = 8.9 rounds
        // to 9). Key-colour pixels show the desktop unchanged.
        struct Case {
            TPoint client;
            TColor screen;
        };
        const TColor desktopColour = headless::Desktop::kBackground;
        const Case cases[] = {
            {{300, 56}, desktopColour}, // the band under the scale
            {{16, 48}, desktopColour},  // the gap right of the tab
            {{533, 63}, desktopColour}, {{0, 63}, desktopColour},
            {{81, 63}, desktopColour}, // the tick's own key corner
            {{66, 45}, 0x091119},      // the mark for 50, black
            {{81, 48}, 0x33627A},      // the tick's top right pixel, 326072
            {{66, 63}, 0x396C86},      // the tick's bottom left pixel, 396C80
            {{15, 48}, 0x54A1C4},      // the tab's measuring edge, 59AACA
            {{8, 20}, 0x3181B1},       // left of the logo, 2F84B3
        };
        for (const Case& c : cases)
            EXPECT_EQ(desktop.ScreenPixel(Screen(c.client)), c.screen)
                << c.client.x << "," << c.client.y;
    });
}

TEST_F(ArtworkWindowTest, FullyOpaqueTheScreenShowsTheCommittedPicturesExactly) {
    RunRuler([&] {
        FinishFade();
        MainForm->SetAlphaBlendValue(255);
        // The tick over the ruler at 66,48; the key colour shows the desktop.
        // The labels' text is not artwork, so their rectangles are left out.
        const TRect tickRect{66, 48, 16, 16};
        int wrong = 0;
        std::string first;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 534; ++x) {
                bool label = false;
                for (const TControl* control : MainForm->Controls())
                    label = label || (dynamic_cast<const TLabel*>(control) != nullptr &&
                                      control->BoundsRect().Contains({x, y}));
                if (label) continue;
                TColor expected =
                    tickRect.Contains({x, y}) ? tick.At(x - 66, y - 48) : ruler.At(x, y);
                if (expected == clFuchsia) expected = headless::Desktop::kBackground;
                if (desktop.ScreenPixel(Screen({x, y})) != expected && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_EQ(wrong, 0) << "pixels unlike the artwork, the first at " << first;
    });
}

} // namespace
