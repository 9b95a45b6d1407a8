// Start-up: the order of the platform calls, the start position and the fade.
#include "ruler/ruler_fixture.h"

#include "app/UlmekRuler.h"
#include "toolkit/Application.h"

#include <functional>
#include <string>
#include <vector>

using tk::TPoint;
using tk::TRect;
using tk::headless::Call;
using tk::headless::Op;

namespace {

class StartupTest : public RulerTest {};

TEST_F(StartupTest, BuildsHiddenLayeredTopmostWindowThenShowsItAtStart) {
    RunRuler([] {});
    const auto ruler = static_cast<tk::WindowId>(1);
    const auto at = [&](const Call& call) { return desktop.CallIndex(call); };
    const int title = at(Call(Op::SetApplicationTitle).Text("UlmekRuler"));
    const int timer = at(Call(Op::StartTimer).Value(10));
    const int created = at(Call(Op::NewWindow, ruler).Text("UlmekRuler").At({534, 64}));
    const int keyed = desktop.CallIndex(Op::SetColorKey);
    const int transparent = at(Call(Op::SetOpacity, ruler).Value(0));
    const int topmost = at(Call(Op::SetTopmost, ruler).Value(1));
    const int placed = at(Call(Op::MoveWindowTo, ruler).At({693, 508}));
    const int taskbar = at(Call(Op::ShowApplicationWindow));
    const int shown = at(Call(Op::ShowAndActivate, ruler));
    for (const int index :
         {title, timer, created, keyed, transparent, topmost, placed, taskbar, shown})
        ASSERT_GE(index, 0) << ::testing::PrintToString(desktop.Calls());
    EXPECT_EQ(desktop.Calls()[keyed].window, ruler);
    EXPECT_EQ(desktop.Calls()[keyed].key, tk::clFuchsia);
    EXPECT_LT(title, timer);   // the title is set before the form is built
    EXPECT_LT(timer, created); // the description (with its timer) comes first
    // Key, then opacity: a system that sets both in one call does so once
    // it has the opacity too.
    EXPECT_LT(created, keyed);
    EXPECT_LT(keyed, transparent);
    EXPECT_LT(transparent, topmost);
    EXPECT_LT(topmost, placed);
    EXPECT_LT(taskbar, shown);
    EXPECT_LT(placed, shown);
    // The layered look is set once before the window is first shown.
    int layeredBeforeShow = 0;
    for (int i = 0; i < shown; ++i)
        layeredBeforeShow +=
            desktop.Calls()[i].op == Op::SetOpacity || desktop.Calls()[i].op == Op::SetColorKey;
    EXPECT_EQ(layeredBeforeShow, 2);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(StartupTest, WindowIsActiveTopmostAndShowsTheStoredReading) {
    RunRuler([&] {
        EXPECT_EQ(desktop.ActiveWindow(), RulerWindow().id);
        EXPECT_TRUE(RulerWindow().topmost);
        EXPECT_EQ(MainForm->Tick->Left(), 66);
        EXPECT_EQ(MainForm->labelMeasured->Caption(), "50 px");
        EXPECT_EQ(MainForm->Position, tk::poDesigned);
        // Keys reach the window while it is still fully transparent.
        EXPECT_EQ(RulerWindow().opacity, 0);
        PressKey(tk::VK_RIGHT, tk::ssCtrl);
        EXPECT_EQ(MainForm->labelMeasured->Caption(), "51 px");
    });
}

// The faces a start took from the last start's matches are not those the
// system matches once it has loaded its font configuration: the labels
// sized by their text take their size again and all text is drawn anew.
TEST_F(StartupTest, TextIsMeasuredAndDrawnAgainWhenTheSystemsFacesChange) {
    RunRuler([&] {
        FinishFade();
        const tk::TLabel& exit = *MainForm->labelClose;
        const tk::TLabel& readout = *MainForm->labelMeasured;
        const int exitCell = tk::headless::StandInCell(exit.Font).cx;
        ASSERT_EQ(exit.Width(), 4 * exitCell); // "Exit"
        // Across the readout's middle row, where its text is drawn: which
        // pixels are not the ruler's own picture.
        const auto textColumns = [&] {
            const int y = readout.Top() + readout.Height() / 2;
            std::string columns;
            for (int x = readout.Left(); x < readout.Left() + readout.Width(); ++x)
                columns +=
                    RulerWindow().pixels.At(x, y) == MainForm->Ruler->Picture.At(x, y) ? '.' : '#';
            return columns;
        };
        // "50 px" at 12-pixel cells, then 15: a glyph fills its cell but
        // for a pixel each side, and the text stays centred in 75 pixels.
        ASSERT_EQ(textColumns(),
                  "........##########..##########..............##########..##########.........");
        desktop.ChangeFaces(3);
        EXPECT_EQ(exit.Width(), 4 * (exitCell + 3));
        EXPECT_EQ(textColumns(),
                  ".#############..#############.................#############..#############.");
    });
}

struct StartCase {
    TRect virtualScreen;
    // From the primary monitor's corner, as the program has it.
    TPoint expected;
    // Where the system has the window: from the virtual screen's corner.
    TPoint onScreen;
    friend void PrintTo(const StartCase& c, std::ostream* os) {
        *os << c.virtualScreen.width << "x" << c.virtualScreen.height << " from "
            << c.virtualScreen.left << "," << c.virtualScreen.top;
    }
};

class StartPositionTest : public ::testing::WithParamInterface<StartCase>, public RulerTest {
  protected:
    StartPositionTest() : RulerTest(GetParam().virtualScreen) {}
};

TEST_P(StartPositionTest, CentresOnTheDesktopFromThePrimaryMonitorsCorner) {
    RunRuler([&] {
        EXPECT_EQ(RulerWindow().rect.left, GetParam().onScreen.x);
        EXPECT_EQ(RulerWindow().rect.top, GetParam().onScreen.y);
        EXPECT_EQ(MainForm->Left(), GetParam().expected.x);
        EXPECT_EQ(MainForm->Top(), GetParam().expected.y);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, StartPositionTest,
    ::testing::Values(StartCase{{0, 0, 1024, 768}, {245, 352}, {245, 352}},
                      StartCase{{0, 0, 1920, 1080}, {693, 508}, {693, 508}},
                      StartCase{{0, 0, 3840, 1080}, {1653, 508}, {1653, 508}},
                      StartCase{{0, 0, 500, 60}, {0, 0}, {0, 0}},
                      // A second monitor left of the primary one: the same place
                      // from the primary's corner, not centred on either, and
                      // 1920 pixels further right on the system's screen.
                      StartCase{{-1920, 0, 3840, 1080}, {1653, 508}, {3573, 508}},
                      // A second monitor above the primary one.
                      StartCase{{0, -1080, 1920, 2160}, {693, 1048}, {693, 2128}}));

// Two 1920 by 1080 monitors side by side, the primary on the right: the
// virtual screen starts 1920 pixels left of the primary's corner. The ruler
// is centred on the virtual screen's size measured from the primary's
// corner, so it straddles the primary's right edge. Centred on the desktop
// it would lie from -267 across both monitors, centred on the primary alone
// from 693 in the middle of it. The places below are the system's, from the
// left monitor's corner: the primary's corner is at 1920 there.
class PrimaryOnTheRightTest : public RulerTest {
  protected:
    PrimaryOnTheRightTest() : RulerTest({-1920, 0, 3840, 1080}) {}
};

TEST_F(PrimaryOnTheRightTest, RulerStraddlesThePrimarysRightEdge) {
    RunRuler([&] {
        FinishFade();
        constexpr int kPrimary = 1920;
        ASSERT_EQ(RulerWindow().rect.left, kPrimary + 1653);
        ASSERT_EQ(RulerWindow().rect.top, 508);
        EXPECT_EQ(MainForm->Left(), 1653);
        const auto desktopColour = tk::headless::Desktop::kBackground;
        // The tab's body, on the primary monitor at 1653 + 8.
        const auto tab = desktop.ScreenPixel({kPrimary + 1661, 563});
        ASSERT_TRUE(tab.has_value());
        EXPECT_NE(*tab, desktopColour);
        // The readout's end lies past the primary's right edge, which is the
        // virtual screen's too: no monitor shows it.
        EXPECT_FALSE(desktop.ScreenPixel({kPrimary + 1653 + 290, 520}).has_value());
        // Where a ruler centred on the desktop or on the primary would show
        // its bar, the desktop shows.
        for (const int bar : {-267 + 400, 693 + 400})
            EXPECT_EQ(desktop.ScreenPixel({kPrimary + bar, 548}), desktopColour) << bar;
        // The monitor left of the primary shows only the desktop.
        EXPECT_EQ(desktop.ScreenPixel({kPrimary - 1, 540}), desktopColour);
        EXPECT_EQ(desktop.ScreenPixel({0, 540}), desktopColour);
        EXPECT_FALSE(desktop.ScreenPixel({-1, 540}).has_value());
    });
}

// The same desktop: every place the program and the system exchange is
// translated, both ways. A key moves from the primary's 1653, the system's
// drag is counted back into the primary's coordinates, and the info box is
// centred on the ruler where the system has it.
TEST_F(PrimaryOnTheRightTest, KeysDragAndTheInfoBoxCountFromThePrimarysCorner) {
    RunRuler([&] {
        constexpr int kPrimary = 1920;
        PressKey(tk::VK_RIGHT);
        EXPECT_EQ(MainForm->Left(), 1654);
        EXPECT_EQ(RulerWindow().rect.left, kPrimary + 1654);
        // A drag to 100 pixels right of the primary's left edge.
        const TPoint grip = Screen({400, 20});
        desktop.MouseDown(tk::mbLeft, grip);
        desktop.MouseMove({kPrimary + 100 + 400, 300 + 20});
        desktop.MouseUp(tk::mbLeft, {kPrimary + 100 + 400, 300 + 20});
        EXPECT_EQ(RulerWindow().rect.left, kPrimary + 100);
        EXPECT_EQ(MainForm->Left(), 100);
        EXPECT_EQ(MainForm->Top(), 300);
        PressKey(tk::VK_DOWN);
        EXPECT_EQ(RulerWindow().rect.top, 301);
        EXPECT_EQ(MainForm->Top(), 301);
        TPoint box, boxSize;
        Then([&] {
            ASSERT_NE(desktop.OpenDialog(), nullptr);
            box = desktop.OpenDialog()->position;
            boxSize = {desktop.OpenDialog()->size.cx, desktop.OpenDialog()->size.cy};
            desktop.DialogClickOk();
        });
        ClickClient({60, 20});
        EXPECT_EQ(box.x, kPrimary + 100 + (534 - boxSize.x) / 2);
        EXPECT_EQ(box.y, 301 + (64 - boxSize.y) / 2);
    });
}

class FadeTest : public RulerTest {};

TEST_F(FadeTest, RisesByEightEachTickToTheWorkingOpacityThenStopsForGood) {
    RunRuler([&] {
        const int callsAtShow = desktop.CallCount(Op::SetOpacity);
        for (int tick = 1; tick <= 27; ++tick) {
            desktop.Advance(10);
            ASSERT_EQ(RulerWindow().opacity, 8 * tick) << "tick " << tick;
            ASSERT_EQ(MainForm->AlphaBlendValue(), 8 * tick);
        }
        EXPECT_TRUE(MainForm->FadeTimer->Enabled());
        desktop.Advance(10); // the 28th tick only stops the timer
        EXPECT_FALSE(MainForm->FadeTimer->Enabled());
        EXPECT_EQ(desktop.RunningTimers(), 0u);
        desktop.Advance(10000);
        EXPECT_EQ(RulerWindow().opacity, 216);
        // One call per change, each with the key again; none once steady.
        EXPECT_EQ(desktop.CallCount(Op::SetOpacity), callsAtShow + 27);
        EXPECT_EQ(desktop.CallCount(Call(Op::SetOpacity, RulerWindow().id).Value(216)), 1);
        // The pictures did not change: the key is not set again.
        EXPECT_EQ(desktop.CallCount(Op::SetColorKey), 1);
    });
}

TEST_F(FadeTest, GoesOnBehindAnOpenInfoBox) {
    RunRuler([&] {
        desktop.Advance(50);
        Then([&] {
            ASSERT_NE(desktop.OpenDialog(), nullptr);
            desktop.Advance(1000);
            EXPECT_EQ(RulerWindow().opacity, 216);
            EXPECT_FALSE(MainForm->FadeTimer->Enabled());
            desktop.DialogKey(tk::VK_RETURN);
        });
        ClickClient({60, 20});
        EXPECT_EQ(desktop.OpenDialog(), nullptr);
    });
}

class NoLayeredServiceTest : public RulerTest {
  protected:
    NoLayeredServiceTest() { desktop.layeredService = false; }
};

TEST_F(NoLayeredServiceTest, MakesNoCallAndLeavesTheWindowOpaque) {
    RunRuler([&] {
        FinishFade();
        // Fuchsia shows as fuchsia: the band is not see-through.
        EXPECT_EQ(desktop.ScreenPixel(Screen({300, 56})), 0xFF00FFu);
    });
    EXPECT_EQ(desktop.CallCount(Op::SetOpacity), 0);
    EXPECT_EQ(desktop.CallCount(Op::SetColorKey), 0);
    EXPECT_EQ(exitCode, 0);
}

TEST(ConstructionFailureTest, NoTimerFailsStartUpWithTheErrorBoxAndNoWindow) {
    tk::headless::Desktop desktop;
    desktop.timersAvailable = false;
    std::string boxCaption, boxText;
    desktop.Then([&] {
        ASSERT_NE(desktop.OpenDialog(), nullptr);
        boxCaption = desktop.OpenDialog()->request.Caption;
        boxText = desktop.OpenDialog()->request.Text;
        desktop.DialogClickOk();
    });
    const int code = tk::RunProgram(
        [&] { return std::make_unique<tk::headless::HeadlessPlatform>(desktop); }, UlmekRulerMain);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(boxCaption, "UlmekRuler");
    EXPECT_EQ(boxText, "Not enough timers available");
    EXPECT_EQ(desktop.CallIndex(Op::ShowAndActivate), -1);
    EXPECT_EQ(desktop.CallIndex(Op::NewWindow), -1);
}

TEST(ConstructionFailureTest, AWindowTheSystemCannotMakeFailsStartUpWithTheErrorBox) {
    tk::headless::Desktop desktop;
    desktop.failNextWindow = true;
    std::string boxText;
    desktop.Then([&] {
        ASSERT_NE(desktop.OpenDialog(), nullptr);
        boxText = desktop.OpenDialog()->request.Text;
        desktop.DialogClickOk();
    });
    const int code = tk::RunProgram(
        [&] { return std::make_unique<tk::headless::HeadlessPlatform>(desktop); }, UlmekRulerMain);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(boxText, "Error creating window");
    EXPECT_EQ(desktop.CallIndex(Op::ShowAndActivate), -1);
    EXPECT_EQ(desktop.CallIndex(Op::SetOpacity), -1);
}

TEST(ConstructionFailureTest, NoFaceToMeasureTheLabelsWithFailsStartUpWithOneErrorBox) {
    // The labels take their text's size at the window's first paint; a
    // system with no face at all fails the start there, as at loading.
    tk::headless::Desktop desktop;
    desktop.facesAvailable = false;
    std::vector<std::string> boxTexts;
    int waits = 0;
    std::function<void()> answerTheBox = [&] {
        ASSERT_LT(++waits, 5) << "no error box";
        if (desktop.OpenDialog() == nullptr) return desktop.Then(answerTheBox);
        boxTexts.push_back(desktop.OpenDialog()->request.Text);
        desktop.DialogClickOk();
        desktop.Then(answerTheBox);
    };
    desktop.Then(answerTheBox);
    const int code = tk::RunProgram(
        [&] { return std::make_unique<tk::headless::HeadlessPlatform>(desktop); }, UlmekRulerMain);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0].rfind("no font found for ", 0), 0u) << boxTexts[0];
}

} // namespace
