// The pointer: cursors, tooltips, presses through the key colour, clicks
// and the drag.
#include "ruler/ruler_fixture.h"

#include "toolkit/Tooltips.h"

using namespace tk;

namespace {

class MouseTest : public RulerTest {
  protected:
    void Hover(const TControl& control) { desktop.MouseMove(Centre(control)); }
};

TEST_F(MouseTest, EachControlShowsItsCursorAndTooltip) {
    struct Case {
        const char* name;
        TCursor cursor;
        const char* tooltip; // null: none shows
    };
    const Case cases[] = {
        {"Tick", crArrow, nullptr},
        {"labelMeasured", crSizeAll, nullptr},
        {"labelInfo", crHandPoint, "Show Info Box"},
        {"labelClose", crHandPoint, "Close UlmekRuler"},
        {"labelLeft", crHandPoint, "Move tick left (Ctrl + Left)"},
        {"labelFastLeft", crHandPoint, "Move tick left by 10px (Shift + Ctrl + Left)"},
        {"labelFastRight", crHandPoint, "Move tick right by 10px (Shift + Ctrl + Right)"},
        {"labelRight", crHandPoint, "Move tick right (Ctrl + Right)"},
    };
    RunRuler([&] {
        for (const Case& c : cases) {
            const TControl* control = nullptr;
            for (const TControl* candidate : MainForm->Controls())
                if (candidate->Name == c.name) control = candidate;
            ASSERT_NE(control, nullptr) << c.name;
            desktop.MouseMove(Screen({400, 40})); // the bare bar: no tooltip
            EXPECT_EQ(RulerWindow().cursor, crSizeAll);
            desktop.Advance(600);
            EXPECT_FALSE(desktop.CurrentTooltip().visible);
            Hover(*control);
            EXPECT_EQ(RulerWindow().cursor, c.cursor) << c.name;
            desktop.Advance(499);
            EXPECT_FALSE(desktop.CurrentTooltip().visible) << c.name;
            desktop.Advance(1);
            EXPECT_EQ(desktop.CurrentTooltip().visible, c.tooltip != nullptr) << c.name;
            if (c.tooltip != nullptr) {
                EXPECT_EQ(desktop.CurrentTooltip().text, c.tooltip);
            }
        }
    });
}

TEST_F(MouseTest, TooltipSitsBelowThePointerAndHidesOnTimeKeysAndLeaving) {
    RunRuler([&] {
        const TPoint pointer = Centre(*MainForm->labelClose);
        desktop.MouseMove(pointer);
        desktop.Advance(500);
        ASSERT_TRUE(desktop.CurrentTooltip().visible);
        EXPECT_EQ(desktop.CurrentTooltip().position.x, pointer.x);
        EXPECT_EQ(desktop.CurrentTooltip().position.y,
                  pointer.y + TooltipController::kOffsetBelowPointer);
        desktop.Advance(2499);
        EXPECT_TRUE(desktop.CurrentTooltip().visible);
        desktop.Advance(1);
        EXPECT_FALSE(desktop.CurrentTooltip().visible);
        desktop.Advance(5000); // resting on: it does not come back
        EXPECT_FALSE(desktop.CurrentTooltip().visible);

        // A move onto another control shows that one's tip at once.
        desktop.MouseMove(Centre(*MainForm->labelRight));
        desktop.Advance(500);
        ASSERT_TRUE(desktop.CurrentTooltip().visible);
        desktop.MouseMove(Centre(*MainForm->labelFastRight));
        EXPECT_TRUE(desktop.CurrentTooltip().visible);
        EXPECT_EQ(desktop.CurrentTooltip().text, MainForm->labelFastRight->Hint);

        PressKey('A');
        EXPECT_FALSE(desktop.CurrentTooltip().visible);

        desktop.MouseMove(Centre(*MainForm->labelLeft));
        desktop.Advance(500);
        ASSERT_TRUE(desktop.CurrentTooltip().visible);
        desktop.MouseMove(Screen({400, 40}));
        EXPECT_FALSE(desktop.CurrentTooltip().visible);

        // Not while another application is active.
        desktop.SetApplicationActive(false);
        desktop.MouseMove(Centre(*MainForm->labelLeft));
        desktop.Advance(1000);
        EXPECT_FALSE(desktop.CurrentTooltip().visible);
        desktop.SetApplicationActive(true);
        FinishFade();
        EXPECT_EQ(desktop.RunningTimers(), 0u) << "no timer left running when idle";
    });
}

TEST_F(MouseTest, EveryMoveOverTheControlRestartsTheWaitForTheTooltip) {
    RunRuler([&] {
        const TPoint centre = Centre(*MainForm->labelFastRight);
        desktop.MouseMove(centre);
        // Four moves 400 ms apart: 1600 ms over the label, never 500 at rest.
        for (int i = 1; i <= 4; ++i) {
            desktop.Advance(400);
            ASSERT_FALSE(desktop.CurrentTooltip().visible) << "move " << i;
            desktop.MouseMove({centre.x + i, centre.y});
        }
        const TPoint rest{centre.x + 4, centre.y};
        desktop.Advance(499);
        EXPECT_FALSE(desktop.CurrentTooltip().visible);
        desktop.Advance(1);
        ASSERT_TRUE(desktop.CurrentTooltip().visible);
        // Placed by where the pointer rests, not where it came in.
        EXPECT_EQ(desktop.CurrentTooltip().position,
                  (TPoint{rest.x, rest.y + TooltipController::kOffsetBelowPointer}));
    });
}

TEST_F(MouseTest, AnyButtonPressOrReleaseHidesTheTooltipUntilThePointerLeaves) {
    struct Case {
        const char* name;
        std::function<void(TPoint)> input;
    };
    const Case cases[] = {
        {"a press of the right button", [&](TPoint p) { desktop.MouseDown(mbRight, p); }},
        {"a press of the middle button", [&](TPoint p) { desktop.MouseDown(mbMiddle, p); }},
        {"a release", [&](TPoint p) { desktop.MouseUp(mbRight, p); }},
        {"a key-up", [&](TPoint) { desktop.KeyUp(VK_SHIFT); }},
    };
    RunRuler([&] {
        FinishFade();
        // "Exit" would end the program; the logo takes no press but the left
        // button's click, so the others leave everything as it was.
        const TPoint logo = Centre(*MainForm->labelInfo);
        for (const Case& c : cases) {
            desktop.MouseMove(Screen({400, 40}));
            desktop.MouseMove(logo);
            desktop.Advance(500);
            ASSERT_TRUE(desktop.CurrentTooltip().visible) << c.name;
            c.input(logo);
            EXPECT_FALSE(desktop.CurrentTooltip().visible) << c.name;
            // Resting on after it: no second showing, the timer is not
            // armed again by the input.
            desktop.Advance(3000);
            EXPECT_FALSE(desktop.CurrentTooltip().visible) << c.name;
            desktop.MouseUp(mbRight, logo);
            desktop.MouseUp(mbMiddle, logo);
        }
        EXPECT_EQ(desktop.CallCount(headless::Op::NewDialog), 0);
    });
}

TEST_F(MouseTest, PressesOnKeyPixelsReachTheWindowBeneath) {
    RunRuler([&] {
        const WindowId beneath = desktop.AddForeignWindow({0, 0, 1920, 1080}, 0x00FF00);
        // The ruler was made topmost, so it stays above the newcomer.
        const auto pressesBeneath = [&] { return desktop.FindWindow(beneath)->pressesReceived; };
        struct Case {
            TPoint client;
            int reachesBeneath;
        };
        const Case cases[] = {
            {{300, 56}, 1}, // the band
            {{16, 50}, 1},  // the band's first column, next to the tab
            {{0, 63}, 1},   // the tab's cut corner
            {{81, 63}, 1},  // the tick's cut corner (tick at 66)
            {{66, 50}, 0},  // the tick itself: taken, and nothing happens
            {{8, 55}, 0},   // the tab
            {{400, 40}, 0}, // the bar
        };
        for (const Case& c : cases) {
            const int before = pressesBeneath();
            desktop.MouseDown(mbRight, Screen(c.client));
            desktop.MouseUp(mbRight, Screen(c.client));
            EXPECT_EQ(pressesBeneath() - before, c.reachesBeneath)
                << c.client.x << "," << c.client.y;
        }
        // The tick takes presses but does nothing with them.
        const int moves = desktop.CallCount(headless::Op::BeginSystemMove);
        ClickClient({70, 52});
        EXPECT_EQ(desktop.CallCount(headless::Op::BeginSystemMove), moves);
        EXPECT_EQ(MainForm->Tick->Left(), 66);
    });
}

// The window system cuts the window to the mask it was last given, not to
// the colour its pixels have now: after every move of the tick the tick's
// new pixels take presses and show, and the band it left lets them through.
TEST_F(MouseTest, TheSeeThroughPartsFollowTheTick) {
    RunRuler([&] {
        FinishFade();
        constexpr TColor kBeneath = 0x00FF00;
        const WindowId beneath = desktop.AddForeignWindow({0, 0, 1920, 1080}, kBeneath);
        const auto goesThrough = [&](TPoint client) {
            const int before = desktop.FindWindow(beneath)->pressesReceived;
            desktop.MouseDown(mbRight, Screen(client));
            desktop.MouseUp(mbRight, Screen(client));
            const bool pressed = desktop.FindWindow(beneath)->pressesReceived > before;
            const bool shown = desktop.ScreenPixel(Screen(client)) == kBeneath;
            EXPECT_EQ(pressed, shown) << "hit and shown differ at " << client.x << "," << client.y;
            return pressed;
        };
        struct Step {
            Word key;
            TShiftState shift;
            int tick;
        };
        // The tick's left column is solid in every row, and so is its top
        // right pixel; the band around it is the key.
        const Step steps[] = {{VK_RIGHT, ssCtrl | ssShift, 76},
                              {VK_RIGHT, ssCtrl, 77},
                              {VK_LEFT, ssCtrl | ssShift, 67},
                              {VK_LEFT, ssCtrl, 66}};
        int was = MainForm->Tick->Left();
        for (const Step& s : steps) {
            PressKey(s.key, s.shift);
            ASSERT_EQ(MainForm->Tick->Left(), s.tick);
            const bool right = s.tick > was;
            const TPoint left{was, 55};
            const TPoint topRight{was + 15, 48};
            EXPECT_TRUE(goesThrough(right ? left : topRight)) << "where the tick was, " << was;
            EXPECT_FALSE(goesThrough(right ? TPoint{s.tick + 15, 48} : TPoint{s.tick, 55}))
                << "where the tick is, " << s.tick;
            was = s.tick;
        }
    });
}

TEST_F(MouseTest, LeftPressOnBarOrReadoutHandsTheWindowToTheSystemMove) {
    RunRuler([&] {
        const headless::Call move(headless::Op::BeginSystemMove, RulerWindow().id);
        for (const TPoint client : {TPoint{400, 40}, TPoint{262, 18}, TPoint{4, 60}})
            for (const TMouseButton button : {mbLeft, mbRight, mbMiddle})
                for (const TShiftState shift : {TShiftState{0}, TShiftState{ssCtrl | ssAlt}}) {
                    const int before = desktop.CallCount(move);
                    desktop.MouseDown(button, Screen(client), shift);
                    desktop.MouseUp(button, Screen(client), shift);
                    EXPECT_EQ(desktop.CallCount(move) - before, button == mbLeft ? 1 : 0)
                        << client.x << "," << client.y << " button " << button;
                }
        // The capture taken for the press is released before the request.
        const auto& calls = desktop.Calls();
        const int command = desktop.CallIndex(move);
        ASSERT_GT(command, 1);
        EXPECT_EQ(calls[command - 1], headless::Call(headless::Op::ReleaseMouseCapture));
        EXPECT_EQ(calls[command - 2], headless::Call(headless::Op::SetMouseCapture, move.window));
    });
}

TEST_F(MouseTest, PressesElsewhereNeverStartAMove) {
    RunRuler([&] {
        for (const TControl* control : std::initializer_list<const TControl*>{
                 MainForm->Tick, MainForm->labelLeft, MainForm->labelFastRight}) {
            desktop.MouseDown(mbLeft, Centre(*control));
            desktop.MouseUp(mbLeft, Centre(*control));
        }
        desktop.MouseDown(mbLeft, Centre(*MainForm->labelInfo));
        desktop.MouseUp(mbLeft, Screen({400, 40})); // released off the logo: no box
        desktop.MouseDown(mbLeft, Centre(*MainForm->labelClose));
        desktop.MouseUp(mbLeft, Screen({400, 40})); // released off "Exit": no exit
        EXPECT_EQ(desktop.CallCount(headless::Op::BeginSystemMove), 0);
        EXPECT_EQ(desktop.CallCount(headless::Op::NewDialog), 0);
        EXPECT_FALSE(tk::Application->Terminated());
    });
}

TEST_F(MouseTest, DragMovesTheWindowByThePointersTravelAndKeepsTheReading) {
    RunRuler([&] {
        PressKey(VK_RIGHT, ssCtrl | ssShift);
        const TRect before = RulerWindow().rect;
        const TPoint grab = Screen({262, 18});
        desktop.MouseDown(mbLeft, grab);
        desktop.MouseMove({grab.x + 40, grab.y + 7});
        desktop.MouseMove({grab.x - 125, grab.y + 60});
        desktop.MouseUp(mbLeft, {grab.x - 125, grab.y + 60});
        EXPECT_EQ(RulerWindow().rect.left, before.left - 125);
        EXPECT_EQ(RulerWindow().rect.top, before.top + 60);
        EXPECT_EQ(MainForm->Tick->Left(), 76);
        EXPECT_EQ(MainForm->labelMeasured->Caption(), "60 px");
        // The keys go on from the new place.
        PressKey(VK_DOWN);
        EXPECT_EQ(RulerWindow().rect.top, before.top + 61);
        EXPECT_EQ(MainForm->Top(), before.top + 61);
        // After the move, the pointer is free: no click, no stuck capture.
        desktop.MouseMove(Centre(*MainForm->labelRight));
        EXPECT_EQ(RulerWindow().cursor, crHandPoint);
    });
}

TEST_F(MouseTest, ShorterReadoutLeavesNoTraceOfTheWiderText) {
    RunRuler([&] {
        FinishFade();
        for (int i = 0; i < 45; ++i)
            PressKey(VK_RIGHT, ssShift | ssCtrl);
        ASSERT_EQ(MainForm->labelMeasured->Caption(), "500 px");
        for (int i = 0; i < 50; ++i)
            PressKey(VK_LEFT, ssShift | ssCtrl);
        ASSERT_EQ(MainForm->labelMeasured->Caption(), "1 px");
        const TLabel& readout = *MainForm->labelMeasured;
        const TSize text{4 * headless::StandInCell(readout.Font).cx, 0}; // "1 px"
        const int textLeft = readout.Left() + (readout.Width() - text.cx) / 2;
        for (int y = readout.Top(); y < readout.Top() + readout.Height(); ++y)
            for (int x = readout.Left(); x < readout.Left() + readout.Width(); ++x) {
                if (x >= textLeft && x < textLeft + text.cx) continue;
                ASSERT_EQ(RulerWindow().pixels.At(x, y), MainForm->Ruler->Picture.At(x, y))
                    << x << "," << y;
            }
    });
}

} // namespace
