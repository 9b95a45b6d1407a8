// Where the window is: the system has the last word, and the keys go on
// from where it says the window is.
#include "ruler/ruler_fixture.h"

#include "toolkit/Geometry.h"

#include <ostream>
#include <random>
#include <string>

using namespace tk;

namespace {

class PlacementTest : public RulerTest {};

// The ruler starts at (693, 508) on the 1920 by 1080 desktop.
constexpr TPoint kStart{693, 508};

TEST_F(PlacementTest, KeysFasterThanTheSystemAnswersAddUpFromThePlacesAskedFor) {
    RunRuler([&] {
        desktop.holdPlacements = true;
        for (int i = 0; i < 3; ++i)
            PressKey(VK_RIGHT);
        PressKey(VK_DOWN, ssShift);
        EXPECT_EQ(MainForm->Left(), kStart.x + 3);
        EXPECT_EQ(MainForm->Top(), kStart.y + 10);
        desktop.ReleasePlacements();
        EXPECT_EQ(MainForm->Left(), kStart.x + 3);
        EXPECT_EQ(MainForm->Top(), kStart.y + 10);
        EXPECT_EQ(RulerWindow().rect.left, kStart.x + 3);
        EXPECT_EQ(RulerWindow().rect.top, kStart.y + 10);
    });
}

TEST_F(PlacementTest, AWindowManagerThatKeepsTheWindowOnTheScreenHasTheLastWord) {
    RunRuler([&] {
        desktop.keepOnScreen = true;
        // 51 fast steps would reach -2; the system stops the window at 0.
        for (int i = 0; i < 52; ++i)
            PressKey(VK_UP, ssShift);
        EXPECT_EQ(MainForm->Top(), 0);
        for (int i = 0; i < 70; ++i)
            PressKey(VK_LEFT, ssShift);
        EXPECT_EQ(MainForm->Left(), 0);
        // One press back moves the window at once, from where it stands.
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
        EXPECT_EQ(MainForm->Top(), 1);
        EXPECT_EQ(MainForm->Left(), 1);
        EXPECT_EQ(RulerWindow().rect.top, 1);
        EXPECT_EQ(RulerWindow().rect.left, 1);
    });
}

TEST_F(PlacementTest, KeysAndTheInfoBoxGoOnFromWhereTheSystemPutTheWindow) {
    RunRuler([&] {
        desktop.MoveBySystem(RulerWindow().id, {100, 200});
        EXPECT_EQ(MainForm->Left(), 100);
        EXPECT_EQ(MainForm->Top(), 200);
        PressKey(VK_RIGHT);
        EXPECT_EQ(RulerWindow().rect.left, 101);
        EXPECT_EQ(MainForm->Left(), 101);
        // The 260 by 155 box centred on the ruler where it is now.
        TPoint box;
        Then([&] {
            ASSERT_NE(desktop.OpenDialog(), nullptr);
            box = desktop.OpenDialog()->position;
            desktop.DialogKey(VK_ESCAPE);
        });
        ClickClient({60, 20});
        EXPECT_EQ(box, (TPoint{238, 155}));
        EXPECT_EQ(MainForm->labelMeasured->Caption(), "50 px");
    });
}

TEST_F(PlacementTest, APlaceTheSystemChoseAfterUnansweredMovesIsTheLastWord) {
    RunRuler([&] {
        desktop.holdPlacements = true;
        PressKey(VK_RIGHT);
        PressKey(VK_RIGHT);
        // The window manager's own move comes after its answers to both.
        desktop.MoveBySystem(RulerWindow().id, {300, 300});
        desktop.ReleasePlacements();
        EXPECT_EQ(MainForm->Left(), 300);
        EXPECT_EQ(MainForm->Top(), 300);
        PressKey(VK_UP);
        EXPECT_EQ(RulerWindow().rect.top, 299);
    });
}

TEST_F(PlacementTest, TheBoxIsPlacedAgainWhenItsOuterSizeBecomesKnown) {
    RunRuler([&] {
        TPoint placed;
        Then([&] {
            ASSERT_NE(desktop.OpenDialog(), nullptr);
            // A frame of 5 on each side and a title bar of 20 round the
            // 260 by 155 box: 270 by 180, centred on the 534 by 64 ruler.
            desktop.ResizeDialog({270, 180});
            placed = desktop.OpenDialog()->position;
            desktop.DialogKey(VK_RETURN);
        });
        ClickClient({60, 20});
        EXPECT_EQ(placed, (TPoint{kStart.x + 132, kStart.y - 58}));
    });
}

TEST_F(PlacementTest, TooltipsHideOnAKeyOrAButtonBeingReleased) {
    RunRuler([&] {
        const auto tipShownAt = [&](const TControl& control) {
            desktop.MouseMove(Centre(control));
            desktop.Advance(500);
            return desktop.CurrentTooltip().visible;
        };
        ASSERT_TRUE(tipShownAt(*MainForm->labelClose));
        desktop.KeyUp(VK_SHIFT);
        EXPECT_FALSE(desktop.CurrentTooltip().visible);
        // Pressed away from the ruler, released over a label: the release
        // is the only input the ruler sees.
        desktop.MouseDown(mbLeft, {5, 5});
        ASSERT_TRUE(tipShownAt(*MainForm->labelRight));
        desktop.MouseUp(mbLeft, Centre(*MainForm->labelRight));
        EXPECT_FALSE(desktop.CurrentTooltip().visible);
        EXPECT_EQ(MainForm->Tick->Left(), 66);
    });
}

// A window system that answers late or at once, keeps the window on the
// screen or not, and moves it by itself now and then, under random bursts
// of arrow keys: once the answers are in, Left/Top are where the window
// truly is, one more arrow moves it exactly one step from there, and the
// info box is centred on that place.
struct SystemPolicy {
    const char* name;
    bool keepOnScreen = false;
    bool answersLate = false;
    bool movesByItself = false;
};
void PrintTo(const SystemPolicy& policy, std::ostream* os) {
    *os << policy.name;
}

class RandomKeysOnTheDesktop : public RulerTest,
                               public ::testing::WithParamInterface<SystemPolicy> {};

TEST_P(RandomKeysOnTheDesktop, SettleWhereTheWindowIsAndGoOnFromThere) {
    const SystemPolicy& policy = GetParam();
    for (unsigned seed = 1; seed <= 10; ++seed) {
        RunRuler([&] {
            std::mt19937 rng(seed);
            std::uniform_int_distribution<int> percent(0, 99);
            desktop.keepOnScreen = policy.keepOnScreen;
            constexpr Word kArrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
            for (int burst = 0; burst < 6; ++burst) {
                desktop.holdPlacements = policy.answersLate;
                // Most keys of a burst go one way, far enough for an edge.
                const Word toward = kArrows[burst % 4];
                for (int key = percent(rng); key > 0; --key) {
                    const Word arrow = percent(rng) < 80 ? toward : kArrows[percent(rng) % 4];
                    PressKey(arrow, percent(rng) < 80 ? ssShift : 0);
                    if (policy.movesByItself && percent(rng) < 3)
                        desktop.MoveBySystem(RulerWindow().id,
                                             {percent(rng) * 13, percent(rng) * 10});
                    // Some of the answers in flight come in between keys.
                    if (policy.answersLate && percent(rng) < 10) {
                        desktop.ReleasePlacements();
                        desktop.holdPlacements = true;
                    }
                }
                desktop.ReleasePlacements();
                const TRect truly = RulerWindow().rect;
                ASSERT_EQ(MainForm->Left(), truly.left) << "seed " << seed;
                ASSERT_EQ(MainForm->Top(), truly.top) << "seed " << seed;
                // Away from the nearer edge, so that nothing stops the step.
                const bool up = truly.top > 500;
                PressKey(up ? VK_UP : VK_DOWN);
                EXPECT_EQ(RulerWindow().rect.top, truly.top + (up ? -1 : 1)) << "seed " << seed;
                EXPECT_EQ(MainForm->Top(), RulerWindow().rect.top) << "seed " << seed;
            }
            TPoint box;
            Then([&] {
                ASSERT_NE(desktop.OpenDialog(), nullptr);
                box = desktop.OpenDialog()->position;
                desktop.DialogKey(VK_ESCAPE);
            });
            const TRect truly = RulerWindow().rect;
            ClickClient({60, 20});
            EXPECT_EQ(box, CenterBox({260, 155}, truly, {1920, 1080})) << "seed " << seed;
        });
        if (HasFatalFailure()) return;
    }
}

// clang-format off
const SystemPolicy kSystemPolicies[] = {
    {.name = "AnswersAtOnce"},
    {.name = "AnswersLate", .answersLate = true},
    {.name = "KeepsOnScreen", .keepOnScreen = true},
    {.name = "KeepsOnScreenAnswersLate", .keepOnScreen = true, .answersLate = true},
    {.name = "MovesByItselfAnswersLate", .keepOnScreen = true, .answersLate = true,
     .movesByItself = true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Systems, RandomKeysOnTheDesktop, ::testing::ValuesIn(kSystemPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
