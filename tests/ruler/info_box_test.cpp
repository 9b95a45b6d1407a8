// The info box: what it shows, where, and the ruler while it is up.
#include "ruler/ruler_fixture.h"

using namespace tk;

namespace {

class InfoBoxTest : public RulerTest {
  protected:
    // Opens the box from the logo and runs `whileUp` inside its loop.
    void WithInfoBox(const std::function<void(headless::Dialog&)>& whileUp) {
        Then([this, whileUp] {
            headless::Dialog* box = desktop.OpenDialog();
            ASSERT_NE(box, nullptr);
            whileUp(*box);
        });
        ClickClient({60, 20});
        EXPECT_EQ(desktop.OpenDialog(), nullptr);
    }
};

TEST_F(InfoBoxTest, ShowsTheInformationTextWithOneOkButton) {
    RunRuler([&] {
        WithInfoBox([&](headless::Dialog& box) {
            EXPECT_EQ(box.request.Caption, "Information");
            EXPECT_EQ(box.request.Kind, mtInformation);
            EXPECT_EQ(box.request.Text, "UlmekRuler v1.0\nby the UlmekRuler authors\n\n"
                                        "https://ulmekruler.example.org\nulmekruler@example.org");
            desktop.DialogClickOk();
        });
        EXPECT_EQ(desktop.CallCount(headless::Op::DisposeDialog), 1);
    });
}

TEST_F(InfoBoxTest, CentresOnTheRulerAndOnlyClampsNegativeEdgesToZero) {
    // The headless box is 80 pixels plus 6 a character of its longest line
    // wide (at least 160), and 90 plus 13 a line high: the info text's five
    // lines, the longest "https://ulmekruler.example.org" of 30 characters,
    // make it 260 by 155. Centred on the 534 by 64 ruler that is 137 to the
    // right of the ruler's left edge and (64 - 155) / 2 = -45 below its top
    // (the division truncates toward zero), then negative places are 0.
    struct Case {
        TPoint ruler;
        TPoint box;
    };
    const Case cases[] = {
        {{693, 508}, {830, 463}},     // at the start, in the middle of the screen
        {{693, 0}, {830, 0}},         // at the top: -45 becomes 0
        {{-200, 300}, {0, 255}},      // off the left edge: -63 becomes 0
        {{-137, 45}, {0, 0}},         // exactly at the corner, nothing to correct
        {{-136, 46}, {1, 1}},         // one pixel in
        {{1800, 1050}, {1937, 1005}}, // past the right and bottom edges: left as is
    };
    RunRuler([&] {
        for (const Case& c : cases) {
            MainForm->SetLeft(c.ruler.x);
            MainForm->SetTop(c.ruler.y);
            WithInfoBox([&](headless::Dialog& box) {
                ASSERT_EQ(box.size.cx, 260);
                ASSERT_EQ(box.size.cy, 155);
                EXPECT_EQ(box.position.x, c.box.x) << "ruler at " << c.ruler.x << "," << c.ruler.y;
                EXPECT_EQ(box.position.y, c.box.y) << "ruler at " << c.ruler.x << "," << c.ruler.y;
                desktop.DialogKey(VK_ESCAPE);
            });
        }
    });
}

TEST_F(InfoBoxTest, RulerTakesNoInputAndLeavesTheTopmostBandWhileTheBoxIsUp) {
    RunRuler([&] {
        const TRect window = RulerWindow().rect;
        WithInfoBox([&](headless::Dialog&) {
            EXPECT_FALSE(RulerWindow().enabled);
            EXPECT_FALSE(RulerWindow().topmost);
            PressKey(VK_LEFT);
            PressKey(VK_RIGHT, ssCtrl);
            ClickClient({214, 15});                       // "<"
            desktop.MouseDown(mbLeft, Screen({400, 40})); // the bar
            desktop.MouseUp(mbLeft, Screen({400, 40}));
            ClickClient({515, 9}); // "Exit"
            EXPECT_EQ(RulerWindow().rect, window);
            EXPECT_EQ(MainForm->Tick->Left(), 66);
            EXPECT_EQ(desktop.CallCount(headless::Op::BeginSystemMove), 0);
            EXPECT_FALSE(tk::Application->Terminated());
            desktop.DialogClickOk();
        });
        EXPECT_TRUE(RulerWindow().enabled);
        EXPECT_TRUE(RulerWindow().topmost);
        EXPECT_EQ(desktop.ActiveWindow(), RulerWindow().id);
        EXPECT_EQ(desktop.StackingOrder().back(), RulerWindow().id);
        PressKey(VK_RIGHT, ssCtrl);
        EXPECT_EQ(MainForm->Tick->Left(), 67);
    });
}

TEST_F(InfoBoxTest, EnterEscOkAndTheCloseButtonEachCloseIt) {
    const std::vector<std::function<void(headless::Desktop&)>> ways = {
        [](headless::Desktop& d) { d.DialogKey(VK_RETURN); },
        [](headless::Desktop& d) { d.DialogKey(VK_ESCAPE); },
        [](headless::Desktop& d) { d.DialogClickOk(); },
        [](headless::Desktop& d) { d.DialogCloseButton(); },
    };
    RunRuler([&] {
        for (const auto& close : ways) {
            WithInfoBox([&](headless::Dialog&) { close(desktop); });
            EXPECT_TRUE(RulerWindow().enabled);
            EXPECT_TRUE(RulerWindow().topmost);
        }
        EXPECT_EQ(desktop.CallCount(headless::Op::DisposeDialog), 4);
    });
}

TEST_F(InfoBoxTest, BoxThatFailsToShowIsStillDestroyedAndTheRulerRecovers) {
    RunRuler([&] {
        desktop.failNextDialog = true;
        Then([&] {
            // The failure reaches the error box, captioned with the title.
            ASSERT_NE(desktop.OpenDialog(), nullptr);
            EXPECT_EQ(desktop.OpenDialog()->request.Caption, "UlmekRuler");
            EXPECT_EQ(desktop.OpenDialog()->request.Text, "The box could not be shown");
            desktop.DialogClickOk();
        });
        ClickClient({60, 20});
        EXPECT_EQ(desktop.Dialogs().size(), 0u) << "every box was destroyed";
        EXPECT_TRUE(RulerWindow().enabled);
        EXPECT_TRUE(RulerWindow().topmost);
        PressKey(VK_RIGHT, ssCtrl);
        EXPECT_EQ(MainForm->labelMeasured->Caption(), "51 px");
    });
}

} // namespace
