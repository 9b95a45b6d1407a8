/*
 * Runs the real program on a simulated desktop with the test's steps queued beforehand, and maps
 * client points to screen points for clicks.
 */
#include "ruler/ruler_fixture.h"

#include "app/Resources.h"
#include "app/UlmekRuler.h"
#include "toolkit/Application.h"

int RulerTest::RunRuler(const std::function<void()>& during) {
    desktop.Then([this, during] {
        during();
        desktop.Then([this] {
            // RulerWindow() throws without a main window, so nothing is closed if `during` already
            // ended the program.
            if (tk::Application != nullptr && !tk::Application->Terminated())
                desktop.CloseWindow(RulerWindow().id);
        });
    });
    exitCode =
        tk::RunProgram([this] { return std::make_unique<tk::headless::HeadlessPlatform>(desktop); },
                       UlmekRulerMain, MainIconFile());
    return exitCode;
}

tk::headless::Window& RulerTest::RulerWindow() {
    tk::headless::Window* window = desktop.MainWindow();
    if (window == nullptr) throw std::logic_error("no ruler window");
    return *window;
}

tk::TPoint RulerTest::Screen(tk::TPoint client) {
    // Read afresh each call, so it follows moves: with the window at 693,508, client 515,9 gives
    // 1208,517.
    const tk::TRect rect = RulerWindow().rect;
    return {rect.left + client.x, rect.top + client.y};
}

void RulerTest::ClickClient(tk::TPoint client, tk::TMouseButton button) {
    desktop.Click(Screen(client), button);
}

tk::TPoint RulerTest::Centre(const tk::TControl& control) {
    // Left and Top count as client coordinates, so the control must sit directly on the form.
    return Screen({control.Left() + control.Width() / 2, control.Top() + control.Height() / 2});
}
