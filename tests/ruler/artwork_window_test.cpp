// The pictures as the window shows them at load.
#include "ruler/ruler_fixture.h"

using namespace tk;

namespace {

class ArtworkWindowTest : public RulerTest {
  protected:
    TColor Blended(TColor own, TColor beneath, unsigned alpha) {
        TColor out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const unsigned o = (own >> shift) & 0xFF, b = (beneath >> shift) & 0xFF;
            out |= static_cast<TColor>((o * alpha + b * (255 - alpha) + 127) / 255) << shift;
        }
        return out;
    }
};

TEST_F(ArtworkWindowTest, TickStandsUnderTheMarkForFiftyAndTheScreenShowsThroughTheKey) {
    RunRuler([&] {
        FinishFade();
        const TBitmap& ruler = MainForm->Ruler->Picture;
        const TBitmap& tick = MainForm->Tick->Picture;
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
        const TColor beneath = headless::Desktop::kBackground;
        struct Case {
            TPoint client;
            bool seeThrough;
        };
        const Case cases[] = {
            {{300, 56}, true}, {{16, 48}, true},  {{533, 63}, true},
            {{0, 63}, true},   {{81, 63}, true},  {{81, 48}, false},
            {{66, 63}, false}, {{15, 48}, false}, {{8, 20}, false},
        };
        for (const Case& c : cases) {
            const TColor expected =
                c.seeThrough ? beneath : Blended(shown.At(c.client.x, c.client.y), beneath, 216);
            EXPECT_EQ(desktop.ScreenPixel(Screen(c.client)), expected)
                << c.client.x << "," << c.client.y;
        }
    });
}

} // namespace
