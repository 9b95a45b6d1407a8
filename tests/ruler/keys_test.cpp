// The keys: the tick between its limits, the window's nudges, the readout.
#include "ruler/ruler_fixture.h"

using namespace tk;

namespace {

// Sends key presses and label presses to a running ruler and checks the tick's left edge, the
// readout's caption and the window's rectangle after them. Each test passes its steps to RunRuler
// as one lambda, and a table's rows run one after another in that single run. What one row moves
// therefore stays moved for the next, unless the row sets its own start. Tests that set no start
// rely on the tick standing at 66, which reads 50 px.
class KeysTest : public RulerTest {
  protected:
    int TickLeft() const { return MainForm->Tick->Left(); }
    std::string Readout() const { return MainForm->labelMeasured->Caption(); }
};

// One press from a given start. Ctrl steps by 1 and Shift with Ctrl by 10, and the result is held
// to 17..516. The fast rows come in threes round each limit: from 28 the tick lands on 18, from 27
// exactly on 17, and from 26 it would reach 16 but stops at 17.
struct TickCase {
    int before;
    Word key;
    TShiftState shift;
    int after;
    const char* readout;
};

// The tick's left edge stands under the scale mark it measures to; the zero
// mark is column 16, so 66 reads 50, 17 (the leftmost) 1 and 516 (the
// rightmost, the last mark) 500.
const TickCase kTickCases[] = {
    {66, VK_LEFT, ssCtrl, 65, "49 px"},
    {66, VK_RIGHT, ssShift | ssCtrl, 76, "60 px"},
    {17, VK_LEFT, ssCtrl, 17, "1 px"},
    {18, VK_LEFT, ssCtrl, 17, "1 px"},
    {19, VK_LEFT, ssCtrl, 18, "2 px"},
    {26, VK_LEFT, ssShift | ssCtrl, 17, "1 px"},
    {27, VK_LEFT, ssShift | ssCtrl, 17, "1 px"},
    {28, VK_LEFT, ssShift | ssCtrl, 18, "2 px"},
    {514, VK_RIGHT, ssCtrl, 515, "499 px"},
    {515, VK_RIGHT, ssCtrl, 516, "500 px"},
    {516, VK_RIGHT, ssCtrl, 516, "500 px"},
    {505, VK_RIGHT, ssShift | ssCtrl, 515, "499 px"},
    {506, VK_RIGHT, ssShift | ssCtrl, 516, "500 px"},
    {507, VK_RIGHT, ssShift | ssCtrl, 516, "500 px"},
    // Alt changes nothing.
    {66, VK_LEFT, ssCtrl | ssAlt, 65, "49 px"},
    {66, VK_RIGHT, ssShift | ssCtrl | ssAlt, 76, "60 px"},
    // Up and Down with Ctrl move nothing.
    {66, VK_UP, ssCtrl, 66, "50 px"},
    {66, VK_DOWN, ssShift | ssCtrl, 66, "50 px"},
};

TEST_F(KeysTest, CtrlArrowsMoveTheTickClampedToItsLimits) {
    RunRuler([&] {
        // Taken once before the loop, so even a small drift in a single case fails every later
        // comparison.
        const TRect window = RulerWindow().rect;
        for (const TickCase& c : kTickCases) {
            // Placing the tick directly makes each row independent of the rows before it.
            MainForm->Tick->SetLeft(c.before);
            PressKey(c.key, c.shift);
            EXPECT_EQ(TickLeft(), c.after) << "from " << c.before << " key " << c.key;
            EXPECT_EQ(Readout(), c.readout) << "from " << c.before << " key " << c.key;
            EXPECT_EQ(RulerWindow().rect, window) << "the window never moves with Ctrl";
        }
    });
}

TEST_F(KeysTest, FastStepsStopOnTheLimitsNotOnWholeSteps) {
    RunRuler([&] {
        std::vector<int> seen;
        for (int i = 0; i < 5; ++i) {
            PressKey(VK_LEFT, ssShift | ssCtrl);
            seen.push_back(TickLeft());
        }
        // The fifth step would go from 26 to 16, so it is cut to 9 and ends on 17.
        EXPECT_EQ(seen, (std::vector<int>{56, 46, 36, 26, 17}));
        // Starting from the limit shifts the whole series by one: 27, 37 and on to 507, not 26, 36
        // and so on. The next step would give 517 and is cut to 516.
        for (int expected = 27; expected <= 507; expected += 10) {
            PressKey(VK_RIGHT, ssShift | ssCtrl);
            // A failed ASSERT returns from the lambda only, which skips the remaining presses of
            // this run.
            ASSERT_EQ(TickLeft(), expected);
        }
        PressKey(VK_RIGHT, ssShift | ssCtrl);
        EXPECT_EQ(TickLeft(), 516);
        EXPECT_EQ(Readout(), "500 px");
    });
}

TEST_F(KeysTest, FortyFiveFastStepsRightReachTheLastMarkExactly) {
    RunRuler([&] {
        // 66 + 45 * 10 is exactly 516, so no step here is cut short; the extra press below is the
        // one that tests the limit.
        for (int i = 0; i < 45; ++i)
            PressKey(VK_RIGHT, ssShift | ssCtrl);
        EXPECT_EQ(TickLeft(), 516);
        PressKey(VK_RIGHT, ssShift | ssCtrl);
        EXPECT_EQ(TickLeft(), 516);
        EXPECT_EQ(Readout(), "500 px");
    });
}

struct MoveCase {
    Word key;
    TShiftState shift;
    // Relative to where the window stood just before the press, in pixels; {0, 0} marks a key that
    // must not move it.
    TPoint delta;
};

const MoveCase kMoveCases[] = {
    {VK_LEFT, 0, {-1, 0}},
    {VK_RIGHT, 0, {1, 0}},
    {VK_UP, 0, {0, -1}},
    {VK_DOWN, 0, {0, 1}},
    {VK_LEFT, ssShift, {-10, 0}},
    {VK_RIGHT, ssShift, {10, 0}},
    {VK_UP, ssShift, {0, -10}},
    {VK_DOWN, ssShift, {0, 10}},
    {VK_DOWN, ssAlt, {0, 1}},
    {VK_LEFT, ssShift | ssAlt, {-10, 0}},
    {'A', 0, {0, 0}},
    {VK_RETURN, 0, {0, 0}},
};

TEST_F(KeysTest, ArrowsWithoutCtrlMoveTheWindowAndLeaveTheTick) {
    RunRuler([&] {
        for (const MoveCase& c : kMoveCases) {
            // Read again for each row, because the moves add up over the table.
            const TRect before = RulerWindow().rect;
            PressKey(c.key, c.shift);
            EXPECT_EQ(RulerWindow().rect.left, before.left + c.delta.x) << "key " << c.key;
            EXPECT_EQ(RulerWindow().rect.top, before.top + c.delta.y) << "key " << c.key;
            // The form's own position must agree with the window's after each press, not just at
            // the end.
            EXPECT_EQ(MainForm->Left(), RulerWindow().rect.left);
            EXPECT_EQ(MainForm->Top(), RulerWindow().rect.top);
            EXPECT_EQ(TickLeft(), 66);
            EXPECT_EQ(Readout(), "50 px");
        }
    });
}

TEST_F(KeysTest, WindowMovesAreNotLimitedByTheScreen) {
    RunRuler([&] {
        const TPoint start{RulerWindow().rect.left, RulerWindow().rect.top};
        // 300 steps of 10 make 3000 pixels each way, well past the top and left edges of the
        // screen.
        for (int i = 0; i < 300; ++i)
            PressKey(VK_UP, ssShift);
        for (int i = 0; i < 300; ++i)
            PressKey(VK_LEFT, ssShift);
        EXPECT_EQ(RulerWindow().rect.left, start.x - 3000);
        EXPECT_EQ(RulerWindow().rect.top, start.y - 3000);
        // Still the active window, still answering.
        PressKey(VK_RIGHT, ssCtrl);
        // The tick went from 66 to 67, so the key was still handled this far out.
        EXPECT_EQ(Readout(), "51 px");
    });
}

TEST_F(KeysTest, EveryKeyRewritesTheReadoutButTabAndShiftTabNeverReachTheHandler) {
    struct Case {
        Word key;
        TShiftState shift;
        // False for keys taken before the form's key handler sees them. Tab is held back alone or
        // with Shift, but gets through with Ctrl or Alt.
        bool reaches;
    };
    const Case cases[] = {
        {VK_TAB, 0, false},         {VK_TAB, ssShift, false}, {VK_TAB, ssCtrl, true},
        {VK_TAB, ssAlt, true},      {'Q', 0, true},           {VK_SHIFT, ssShift, true},
        {VK_CONTROL, ssCtrl, true}, {VK_ESCAPE, 0, true},
    };
    RunRuler([&] {
        for (const Case& c : cases) {
            // A readout out of step with the tick shows whether the handler ran.
            MainForm->labelMeasured->SetCaption("stale");
            PressKey(c.key, c.shift);
            // None of these keys moves the tick, so a handler that ran writes 50 px again.
            EXPECT_EQ(Readout(), c.reaches ? "50 px" : "stale") << "key " << c.key;
        }
    });
}

TEST_F(KeysTest, ArrowLabelsActAsTheirKeysWithAnyButtonAndIgnoreModifiers) {
    // In turn from the start at 50: each label pressed with the left, the
    // right and the middle button.
    struct Case {
        // A pointer to member lets the table name a label without a form at hand; it is resolved
        // against MainForm inside the run.
        TLabel* TMainForm::*label;
        int delta;
        // One entry per button, in the order of the buttons array below.
        const char* readouts[3];
    };
    // The order of rows matters, as each starts where the last ended: 50 falls to 47, then to 17,
    // and climbs to 20 and back to 50.
    const Case cases[] = {{&TMainForm::labelLeft, -1, {"49 px", "48 px", "47 px"}},
                          {&TMainForm::labelFastLeft, -10, {"37 px", "27 px", "17 px"}},
                          {&TMainForm::labelRight, 1, {"18 px", "19 px", "20 px"}},
                          {&TMainForm::labelFastRight, 10, {"30 px", "40 px", "50 px"}}};
    const TMouseButton buttons[] = {mbLeft, mbRight, mbMiddle};
    RunRuler([&] {
        const TRect window = RulerWindow().rect;
        for (const Case& c : cases)
            for (int b = 0; b < 3; ++b) {
                const TControl& label = *(MainForm->*c.label);
                const int before = TickLeft();
                // Shift is held throughout, yet the single-step labels must still move by 1, not
                // 10.
                desktop.MouseDown(buttons[b], Centre(label), ssShift);
                // Checked before the release, so the move has to come from the press itself.
                EXPECT_EQ(TickLeft(), before + c.delta) << label.Name << " button " << buttons[b];
                // Holding the button does not repeat the move.
                desktop.Advance(500);
                desktop.MouseUp(buttons[b], Centre(label));
                EXPECT_EQ(TickLeft(), before + c.delta);
                EXPECT_EQ(Readout(), c.readouts[b]) << label.Name << " button " << buttons[b];
            }
        EXPECT_EQ(RulerWindow().rect, window) << "a label never moves the window";
    });
}

TEST_F(KeysTest, EachPressOfADoubleClickCounts) {
    RunRuler([&] {
        const TPoint label = Centre(*MainForm->labelRight);
        desktop.MouseDown(mbLeft, label);
        desktop.MouseUp(mbLeft, label);
        // The second press arrives marked as a double click and must still count as a step: 66 + 2
        // = 68.
        desktop.MouseDown(mbLeft, label, ssDouble);
        desktop.MouseUp(mbLeft, label);
        EXPECT_EQ(TickLeft(), 68);
    });
}

} // namespace
