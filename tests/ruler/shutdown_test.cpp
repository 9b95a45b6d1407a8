// Every way out ends the program the same way; failures in handlers do not.
#include "ruler/ruler_fixture.h"

#include "toolkit/Application.h"

using namespace tk;

namespace {

class ShutdownTest : public RulerTest {
  protected:
    // Window and timer calls after the close was asked for.
    std::vector<headless::Call> CallsAfter(int index) const {
        return {desktop.Calls().begin() + index, desktop.Calls().end()};
    }
};

TEST_F(ShutdownTest, ExitLabelAndTheSystemCloseEndWithCodeZero) {
    const std::vector<std::function<void(ShutdownTest&)>> ways = {
        [](ShutdownTest& t) {
            t.ClickClient({515, 9});
        },
        [](ShutdownTest& t) { t.desktop.CloseWindow(t.RulerWindow().id); },
    };
    for (const auto& close : ways) {
        headless::Desktop fresh;
        std::swap(desktop, fresh);
        int closedAt = -1;
        EXPECT_EQ(RunRuler([&] {
                      desktop.Advance(30); // still fading in
                      closedAt = static_cast<int>(desktop.Calls().size());
                      close(*this);
                      EXPECT_TRUE(tk::Application->Terminated());
                  }),
                  0);
        const std::vector<headless::Call> after = CallsAfter(closedAt);
        // The window goes at once, with no fade-out and no question asked.
        for (const headless::Call& call : after) {
            EXPECT_NE(call.op, headless::Op::SetOpacity) << ::testing::PrintToString(call);
            EXPECT_NE(call.op, headless::Op::NewDialog) << ::testing::PrintToString(call);
        }
        const auto ruler = RulerWindowId();
        const auto hidden =
            std::find(after.begin(), after.end(), headless::Call(headless::Op::HideWindow, ruler));
        const auto disposed = std::find(after.begin(), after.end(),
                                        headless::Call(headless::Op::DisposeWindow, ruler));
        EXPECT_LT(hidden, disposed);
        EXPECT_NE(disposed, after.end());
        EXPECT_EQ(desktop.RunningTimers(), 0u);
    }
}

// The system's close (the window manager's close button, Alt+F4), Close on
// the taskbar entry and the end of the session all reach the program as a
// close of its main window, also while the info box has it disabled: the
// box's loop ends with the application's, and the process exits with 0.
TEST_F(ShutdownTest, ACloseWhileTheInfoBoxIsUpEndsTheBoxAndTheProgram) {
    EXPECT_EQ(RunRuler([&] {
                  Then([&] {
                      ASSERT_NE(desktop.OpenDialog(), nullptr);
                      EXPECT_FALSE(RulerWindow().enabled);
                      desktop.CloseWindow(RulerWindow().id);
                      EXPECT_TRUE(tk::Application->Terminated());
                  });
                  ClickClient({60, 20});
                  // The handler came back with the box gone, and nothing
                  // else was shown.
                  EXPECT_EQ(desktop.OpenDialog(), nullptr);
                  EXPECT_EQ(desktop.CallCount(headless::Op::DisposeDialog), 1);
                  EXPECT_EQ(desktop.CallCount(headless::Op::NewDialog), 1);
              }),
              0);
    EXPECT_EQ(desktop.CallCount(headless::Call(headless::Op::HideWindow, RulerWindowId())), 1);
}

TEST_F(ShutdownTest, FailureInAHandlerShowsTheErrorBoxAndTheLoopGoesOn) {
    RunRuler([&] {
        desktop.failNextMove = true;
        Then([&] {
            ASSERT_NE(desktop.OpenDialog(), nullptr);
            EXPECT_EQ(desktop.OpenDialog()->request.Caption, "UlmekRuler");
            EXPECT_EQ(desktop.OpenDialog()->request.Text, "The window could not be moved");
            desktop.DialogClickOk();
        });
        const TRect before = RulerWindow().rect;
        PressKey(VK_LEFT);
        EXPECT_EQ(desktop.OpenDialog(), nullptr);
        // Nothing was lost: the next keys work from where things stood.
        PressKey(VK_LEFT);
        EXPECT_EQ(MainForm->Left(), before.left - 1) << "the failed move changed nothing";
        EXPECT_EQ(RulerWindow().rect.left, MainForm->Left());
        PressKey(VK_RIGHT, ssCtrl);
        EXPECT_EQ(MainForm->labelMeasured->Caption(), "51 px");
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
