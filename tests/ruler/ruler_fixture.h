// Runs the whole program on the headless window system, with a test's steps
// taken inside its message loop.
#pragma once

#include "toolkit/Application.h"
#include "toolkit/Messages.h"
#include "toolkit/headless/HeadlessPlatform.h"
#include "ui/MainUnit.h"

#include <gtest/gtest.h>

#include <functional>

class RulerTest : public ::testing::Test {
  public:
    explicit RulerTest(tk::TRect virtualScreen = {0, 0, 1920, 1080}) : desktop(virtualScreen) {}

    // Starts the program, runs `during` once the window is up, then closes
    // it with the system's close command (unless `during` ended it already).
    int RunRuler(const std::function<void()>& during);
    // Steps taken inside the loop after `during` (a modal box's loop, say).
    void Then(std::function<void()> step) { desktop.Then(std::move(step)); }

    tk::headless::Window& RulerWindow();
    // The ruler is the first window the program makes, also after it is gone.
    static tk::WindowId RulerWindowId() { return static_cast<tk::WindowId>(1); }
    tk::TPoint Screen(tk::TPoint client);
    void PressKey(tk::Word key, tk::TShiftState shift = 0) { desktop.KeyDown(key, shift); }
    void ClickClient(tk::TPoint client, tk::TMouseButton button = tk::mbLeft);
    // Centre of a control, in screen coordinates.
    tk::TPoint Centre(const tk::TControl& control);
    void FinishFade() { desktop.Advance(400); }

    tk::headless::Desktop desktop;
    int exitCode = -1;
};
