// The application object: owns the forms, runs the message loop, routes
// what the backend reports to the controls, and shows failures in its box.
#pragma once

#include "FormReader.h"
#include "Forms.h"
#include "Platform.h"
#include "PlatformEvents.h"
#include "Tooltips.h"

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tk {

// Each form class's unit says how it is described and what it publishes.
template <class F> const FormClass& FormClassOf();

class TApplication final : public TComponent, public FormHost {
  public:
    // The icon file's images become the application's icon (none when empty).
    explicit TApplication(std::unique_ptr<Platform> platform,
                          std::span<const std::uint8_t> iconFile = {});
    ~TApplication() override;

    // Runs the platform's optional start-up hook; none is installed.
    void Initialize() {}
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title);

    template <class F> void CreateForm(F*& reference) {
        auto form = std::make_unique<F>();
        F* raw = form.get();
        LoadForm(*raw, FormClassOf<F>());
        raw->CreateHandle();
        reference = raw;
        AdoptForm(std::move(form));
    }
    // Shows the main form, then handles events until Terminate.
    void Run();
    // Ends the loop, and the loops of any boxes that are up.
    void Terminate() override;
    bool Terminated() const { return terminated_; }
    TForm* MainForm() const override { return mainForm_; }

    // The error box: the failure's message, captioned with the title.
    void ShowException(const std::exception& error);
    // Runs a created box modally: the other windows take no input and leave
    // the topmost band meanwhile, and get both back afterwards.
    TModalResult ExecuteModal(DialogId dialog, TPosition position) override;
    // Puts a box that is up where its placement rule says, for its size now.
    void PlaceDialog(DialogId dialog);
    void ReleaseCapture();

    Platform& GetPlatform() override { return *platform_; }

    // Hides the windows, stops everything and destroys the forms.
    void Shutdown();

  private:
    class Router;
    friend class Router;

    void AdoptForm(std::unique_ptr<TForm> form);
    TForm* FormOf(WindowId window) const;
    TPoint DialogPlace(DialogId dialog, TPosition position) const;
    bool LaidOut(TForm& form);

    struct RunningBox {
        DialogId dialog;
        TPosition position;
    };

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Router> router_;
    TooltipController tooltips_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    // The boxes up now, innermost last.
    std::vector<RunningBox> boxes_;
    bool terminated_ = false;
    std::exception_ptr startFailure_;
};

// The one application object while a program runs.
extern TApplication* Application;

// Ends the pointer capture that a left press on a control took.
void ReleaseCapture();

// The process around a program's entry: brings up the platform and the
// application object with the program's icon, runs programMain, and tears
// everything down. Returns the exit code: 0 after a normal close, 1 when
// start-up failed.
int RunProgram(const std::function<std::unique_ptr<Platform>()>& makePlatform,
               const std::function<void()>& programMain,
               std::span<const std::uint8_t> iconFile = {});

} // namespace tk
