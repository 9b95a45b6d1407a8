#include "Application.h"

#include "Dialogs.h"
#include "Geometry.h"
#include "Messages.h"
#include "Streams.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tk {

TApplication* Application = nullptr;

namespace {

// Runs an event's work; a failure that escapes it goes to the error box and
// the loop goes on with every window and control as it was.
template <class Work> void Guarded(TApplication& app, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        app.ShowException(error);
    }
}

TPoint ToScreen(const TForm& form, TPoint client) {
    return {form.Left() + client.x, form.Top() + client.y};
}

bool IsFocusKey(Word key, TShiftState shift) {
    // Tab and Shift+Tab move the focus between controls; this window has no
    // control that takes the focus, so they end here.
    return key == VK_TAB && (shift & (ssCtrl | ssAlt)) == 0;
}

} // namespace

// Turns the backend's reports into control events, one at a time.
class TApplication::Router final : public PlatformEvents {
  public:
    explicit Router(TApplication& app) : app_(app) {}

    void KeyDown(WindowId window, Word key, TShiftState shift) override {
        app_.tooltips_.InputArrived();
        TForm* form = InputForm(window);
        if (form == nullptr || IsFocusKey(key, shift) || !form->OnKeyDown) return;
        Guarded(app_, [&] {
            Word k = key;
            form->OnKeyDown(form, k, shift);
        });
    }

    void KeyUp(WindowId, Word, TShiftState) override { app_.tooltips_.InputArrived(); }

    void MouseDown(WindowId window, TMouseButton button, TShiftState shift, TPoint pos) override {
        app_.tooltips_.InputArrived();
        TForm* form = InputForm(window);
        if (form == nullptr) return;
        TControl* control = capture_ != nullptr ? capture_ : form->ControlAt(pos);
        if (control == nullptr) return;
        if (button == mbLeft) {
            // The pressed control keeps the pointer until the button is up.
            app_.GetPlatform().SetMouseCapture(window);
            capture_ = control;
        }
        if (!control->OnMouseDown) return;
        Guarded(app_, [&] {
            control->OnMouseDown(control, button, shift, pos.x - control->Left(),
                                 pos.y - control->Top());
        });
    }

    void MouseUp(WindowId window, TMouseButton button, TShiftState, TPoint pos) override {
        app_.tooltips_.InputArrived();
        if (button != mbLeft || capture_ == nullptr) return;
        TControl* pressed = capture_;
        app_.ReleaseCapture();
        TForm* form = InputForm(window);
        if (form == nullptr || !pressed->BoundsRect().Contains(pos) || !pressed->OnClick) return;
        Guarded(app_, [&] { pressed->OnClick(pressed); });
    }

    void MouseMove(WindowId window, TShiftState, TPoint pos) override {
        TForm* form = app_.FormOf(window);
        if (form == nullptr) return;
        TControl* control = capture_ != nullptr ? capture_ : form->ControlAt(pos);
        const TCursor cursor =
            control == nullptr || control->Cursor == crDefault ? crArrow : control->Cursor;
        if (window != cursorWindow_ || cursor != cursor_) {
            app_.GetPlatform().SetWindowCursor(window, cursor);
            cursorWindow_ = window, cursor_ = cursor;
        }
        app_.tooltips_.PointerAt(form->Enabled() ? control : nullptr, ToScreen(*form, pos));
    }

    void MouseLeave(WindowId) override { app_.tooltips_.PointerLeft(); }

    void Paint(WindowId window, TRect dirty, Canvas& canvas) override {
        TForm* form = app_.FormOf(window);
        if (form == nullptr || !app_.LaidOut(*form)) return;
        Guarded(app_, [&] { form->PaintControls(canvas, dirty); });
    }

    // The system's close is not input: it reaches the form while a modal
    // box has the window disabled too, and the main form's close then ends
    // the box's loop along with the application's.
    void CloseRequest(WindowId window) override {
        if (TForm* form = app_.FormOf(window)) Guarded(app_, [&] { form->Close(); });
    }

    void WindowPlaced(WindowId window, TPoint topLeft) override {
        if (TForm* form = app_.FormOf(window)) form->Placed(topLeft);
    }

    void DialogResized(DialogId dialog) override {
        Guarded(app_, [&] { app_.PlaceDialog(dialog); });
    }

    void ActiveChanged(bool active) override { app_.tooltips_.ApplicationActive(active); }

    void FacesChanged() override {
        for (const auto& component : app_.Components())
            if (auto* form = dynamic_cast<TForm*>(component.get()))
                Guarded(app_, [&] { form->FacesChanged(); });
    }

    void Timer(TimerId timer) override {
        if (app_.tooltips_.TimerFired(timer)) return;
        for (const auto& component : app_.Components())
            for (const auto& child : component->Components()) {
                auto* t = dynamic_cast<TTimer*>(child.get());
                if (t != nullptr && t->Id() == timer && t->Enabled() && t->OnTimer) {
                    Guarded(app_, [&] { t->OnTimer(t); });
                    return;
                }
            }
    }

    void ForgetCapture() { capture_ = nullptr; }

  private:
    // Only an enabled window takes input; a modal box disables the others.
    TForm* InputForm(WindowId window) const {
        TForm* form = app_.FormOf(window);
        return form != nullptr && form->Enabled() ? form : nullptr;
    }

    TApplication& app_;
    TControl* capture_ = nullptr;
    WindowId cursorWindow_ = WindowId::None;
    TCursor cursor_ = crDefault;
};

TApplication::TApplication(std::unique_ptr<Platform> platform,
                           std::span<const std::uint8_t> iconFile)
    : platform_(std::move(platform)), router_(std::make_unique<Router>(*this)),
      tooltips_(*platform_) {
    Application = this;
    Host = this;
    platform_->Attach(*router_);
    if (!iconFile.empty()) platform_->SetApplicationIcon(ReadIconFile(iconFile));
}

TApplication::~TApplication() {
    Shutdown();
    if (Application == this) Application = nullptr;
    if (Host == this) Host = nullptr;
}

void TApplication::SetTitle(std::string title) {
    title_ = std::move(title);
    platform_->SetApplicationTitle(title_);
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    TForm* raw = InsertComponent(std::move(form));
    if (mainForm_ == nullptr) mainForm_ = raw;
}

TForm* TApplication::FormOf(WindowId window) const {
    for (const auto& component : Components()) {
        auto* form = dynamic_cast<TForm*>(component.get());
        if (form != nullptr && form->Handle() == window) return form;
    }
    return nullptr;
}

void TApplication::Run() {
    if (mainForm_ != nullptr) {
        platform_->ShowApplicationWindow();
        mainForm_->Show();
    }
    while (!terminated_ && !startFailure_)
        platform_->WaitEvents();
    if (startFailure_) std::rethrow_exception(startFailure_);
}

// The controls' system-given sizes are the last step of the start, taken at
// the first paint; a failure there (no face to measure a label's text with)
// fails the start as it would have at loading: the loop ends and the start's
// own error path reports it.
bool TApplication::LaidOut(TForm& form) {
    if (startFailure_) return false;
    try {
        form.LayOutControls();
        return true;
    } catch (const std::exception&) {
        startFailure_ = std::current_exception();
        return false;
    }
}

void TApplication::ShowException(const std::exception& error) {
    try {
        // The message box's own owner destroys it on every way out.
        TMessageForm box({title_, mtError, error.what()});
        box.ShowModal();
    } catch (const std::exception& boxError) {
        // Nowhere left to show either message but stderr.
        std::fprintf(stderr, "ulmekruler: %s (the error box failed: %s)\n", error.what(),
                     boxError.what());
    }
}

namespace {

// The modal rules: every visible, enabled form is disabled and taken out of
// the topmost band while the box is up, and gets both back on every way out.
class ModalScope {
  public:
    ModalScope(Platform& platform, const std::vector<TForm*>& forms) : platform_(platform) {
        for (TForm* form : forms) {
            if (!form->Visible() || !form->Enabled()) continue;
            form->SetEnabled(false);
            if (form->Topmost()) platform_.SetTopmost(form->Handle(), false);
            disabled_.push_back(form);
        }
    }
    ~ModalScope() {
        for (TForm* form : disabled_) {
            form->SetEnabled(true);
            if (form->Topmost()) platform_.SetTopmost(form->Handle(), true);
        }
        if (reactivate_ != nullptr) platform_.ActivateWindow(reactivate_->Handle());
    }
    void ReactivateFirst() {
        if (!disabled_.empty()) reactivate_ = disabled_.front();
    }

  private:
    Platform& platform_;
    std::vector<TForm*> disabled_;
    TForm* reactivate_ = nullptr;
};

} // namespace

TModalResult TApplication::ExecuteModal(DialogId dialog, TPosition position) {
    std::vector<TForm*> forms;
    for (const auto& component : Components())
        if (auto* form = dynamic_cast<TForm*>(component.get())) forms.push_back(form);
    ReleaseCapture();
    tooltips_.InputArrived();
    ModalScope scope(*platform_, forms);
    // A close of the application that came before the box would show ends
    // it at once.
    if (terminated_) return mrCancel;
    boxes_.push_back({dialog, position});
    // Off the list of running boxes on every way out.
    struct Running {
        std::vector<RunningBox>& boxes;
        ~Running() { boxes.pop_back(); }
    } running{boxes_};
    const ModalOutcome outcome = platform_->RunDialog(dialog, DialogPlace(dialog, position));
    if (outcome.WasActive && !terminated_) scope.ReactivateFirst();
    return outcome.Result;
}

TPoint TApplication::DialogPlace(DialogId dialog, TPosition position) const {
    std::optional<TRect> owner;
    if (position == poOwnerFormCenter && mainForm_ != nullptr) owner = mainForm_->BoundsRect();
    return CenterBox(platform_->DialogSize(dialog), owner, platform_->VirtualScreenSize());
}

void TApplication::PlaceDialog(DialogId dialog) {
    for (const RunningBox& box : boxes_)
        if (box.dialog == dialog) platform_->MoveDialog(dialog, DialogPlace(dialog, box.position));
}

void TApplication::Terminate() {
    terminated_ = true;
    for (const RunningBox& box : boxes_)
        platform_->EndDialog(box.dialog, mrCancel);
}

void TApplication::ReleaseCapture() {
    router_->ForgetCapture();
    platform_->ReleaseMouseCapture();
}

void TApplication::Shutdown() {
    tooltips_.PointerLeft();
    // The windows go at once, before anything is destroyed: no fade-out.
    for (const auto& component : Components())
        if (auto* form = dynamic_cast<TForm*>(component.get())) form->Hide();
    mainForm_ = nullptr;
    DestroyComponents();
}

void ReleaseCapture() {
    Application->ReleaseCapture();
}

int RunProgram(const std::function<std::unique_ptr<Platform>()>& makePlatform,
               const std::function<void()>& programMain, std::span<const std::uint8_t> iconFile) {
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>(makePlatform(), iconFile);
    } catch (const std::exception& error) {
        // No application to show a box with: stderr is all there is.
        std::fprintf(stderr, "ulmekruler: %s\n", error.what());
        return 1;
    }
    try {
        programMain();
    } catch (const std::exception& error) {
        // A start that failed is worth a line for whoever launched it, since
        // the box may not be seen (no window manager, a script).
        std::fprintf(stderr, "ulmekruler: %s\n", error.what());
        app->ShowException(error);
        return 1;
    }
    return 0;
}

} // namespace tk
