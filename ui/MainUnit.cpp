/*
 * Runs a small on-screen ruler that shows in pixels how far its tick stands from the zero mark.
 * FormKeyDown is the centre: it moves either the tick or the whole window, then rewrites the
 * reading, and the left and right labels reach it by passing made-up key presses. Dragging is
 * handed to the system's own window move, while a timer raises the opacity step by step and then
 * switches itself off. The table in FormClassOf ties the description's names to members, and those
 * pointers must be bound before a handler uses them.
 */
#include "MainUnit.h"

#include "toolkit/Application.h"
#include "toolkit/Messages.h"

#include <cstddef>

namespace embedded {
extern const unsigned char main_form_description[];
extern const std::size_t main_form_description_size;
} // namespace embedded

// Null until assigned, so code that may run before the form exists must check it.
TMainForm* MainForm = nullptr;

namespace {

// The tick's measuring edge stands under the scale mark for the distance:
// the zero mark is client column 16.
constexpr int kZeroMarkColumn = 16;
// The tick never covers the zero mark: at least one column between the jaws.
constexpr int kTickLeftmost = 17;
// The last mark, 500, counted from the window's right edge.
constexpr int kTickRightMargin = 18;
// Both steps are in pixels; holding Shift selects the larger one.
constexpr int kStep = 1;
constexpr int kFastStep = 10;

// The fade must land exactly on this value: 216 is 27 steps of 8, so a fade from 0 gets there.
// Change the two constants together.
constexpr std::uint8_t kWorkingOpacity = 216;
constexpr std::uint8_t kFadeStep = 8;

// Pressed with the move command's reserved low bits set, as the system's own
// caption drag does.
constexpr std::uintptr_t kMoveByDrag = tk::SC_MOVE | 9;

const char kInfoText[] = "UlmekRuler v1.0\n"
                         "by the UlmekRuler authors\n"
                         "\n"
                         "https://ulmekruler.example.org\n"
                         "ulmekruler@example.org";

} // namespace

int TMainForm::MessageDlg(const std::string& Msg, tk::TMsgDlgType DlgType,
                          tk::TMsgDlgButtons Buttons, int /*HelpCtx*/) {
    // Owned here, so the box is destroyed on every way out, failures included.
    const auto box = tk::CreateMessageDialog(Msg, DlgType, Buttons);
    // Has to be set before ShowModal, which does not return until the box is closed.
    box->Position = tk::poOwnerFormCenter;
    return box->ShowModal();
}

void TMainForm::RulerMouseDown(tk::TObject*, tk::TMouseButton Button, tk::TShiftState, int, int) {
    if (Button != tk::mbLeft) return;
    // The button press gave this window the mouse capture; it is released first so that the
    // system's move loop can take over the mouse.
    tk::ReleaseCapture();
    Perform(tk::WM_SYSCOMMAND, kMoveByDrag, 0);
}

// Ctrl with left or right moves the tick, and the arrows without Ctrl move the window. Ctrl with
// up or down moves nothing.
void TMainForm::FormKeyDown(tk::TObject*, tk::Word& Key, tk::TShiftState Shift) {
    const int a = (Shift & tk::ssShift) != 0 ? kFastStep : kStep;
    if ((Shift & tk::ssCtrl) != 0) {
        const int L = Tick->Left();
        if (Key == tk::VK_LEFT) {
            // Compares before subtracting, so a step that would reach or pass the limit lands on
            // it: from 20 with a step of 10, 20 <= 27 gives 17, not 10.
            Tick->SetLeft(L <= kTickLeftmost + a ? kTickLeftmost : L - a);
        } else if (Key == tk::VK_RIGHT) {
            // Worked out on each press from the current width: a width of 534 gives 516, which
            // reads as 500 px.
            const int rightmost = Width() - kTickRightMargin;
            Tick->SetLeft(L >= rightmost - a ? rightmost : L + a);
        }
    } else if (Key == tk::VK_LEFT) {
        SetLeft(Left() - a);
    } else if (Key == tk::VK_UP) {
        SetTop(Top() - a);
    } else if (Key == tk::VK_RIGHT) {
        SetLeft(Left() + a);
    } else if (Key == tk::VK_DOWN) {
        SetTop(Top() + a);
    }
    // Runs for any key, even one that moved nothing, so the label always follows the tick's real
    // position. The limits keep the lowest reading from a left step at 1 px.
    std::string reading = std::to_string(Tick->Left() - kZeroMarkColumn);
    reading += " px";
    labelMeasured->SetCaption(std::move(reading));
}

void TMainForm::labelInfoClick(tk::TObject*) {
    MessageDlg(kInfoText, tk::mtInformation, tk::mbOK, 0);
}

void TMainForm::labelCloseClick(tk::TObject*) {
    Close();
}

void TMainForm::FadeTimerTimer(tk::TObject*) {
    // An equality test, so the starting opacity must be a multiple of 8; otherwise the sum would
    // step over 216, wrap at 256 and never stop. From 0, the 28th tick disables the timer.
    if (AlphaBlendValue() == kWorkingOpacity) {
        FadeTimer->SetEnabled(false);
        return;
    }
    SetAlphaBlendValue(static_cast<std::uint8_t>(AlphaBlendValue() + kFadeStep));
}

void TMainForm::labelFastLeftMouseDown(tk::TObject*, tk::TMouseButton, tk::TShiftState, int, int) {
    // A named variable is needed because FormKeyDown takes the key by non-const reference. The
    // null sender is fine, as that method ignores it.
    tk::Word key = tk::VK_LEFT;
    FormKeyDown(nullptr, key, tk::ssShift | tk::ssCtrl);
}

void TMainForm::labelLeftMouseDown(tk::TObject*, tk::TMouseButton, tk::TShiftState, int, int) {
    tk::Word key = tk::VK_LEFT;
    FormKeyDown(nullptr, key, tk::ssCtrl);
}

void TMainForm::labelRightMouseDown(tk::TObject*, tk::TMouseButton, tk::TShiftState, int, int) {
    tk::Word key = tk::VK_RIGHT;
    FormKeyDown(nullptr, key, tk::ssCtrl);
}

void TMainForm::labelFastRightMouseDown(tk::TObject*, tk::TMouseButton, tk::TShiftState, int, int) {
    tk::Word key = tk::VK_RIGHT;
    FormKeyDown(nullptr, key, tk::ssShift | tk::ssCtrl);
}

// What the description loader may bind: the component fields and the
// handlers, by the names the description uses.
template <> const tk::FormClass& tk::FormClassOf<TMainForm>() {
    using F = TMainForm;
    // Built once, on the first call, so the returned reference stays valid afterwards. Each string
    // must match the description's spelling, and a new component or handler needs its own entry
    // here.
    static const tk::PublishedClass<F> published(
        "TMainForm",
        {reinterpret_cast<const char*>(embedded::main_form_description),
         embedded::main_form_description_size},
        {
            tk::PublishedField("Ruler", &F::Ruler),
            tk::PublishedField("XPManifest1", &F::XPManifest1),
            tk::PublishedField("Tick", &F::Tick),
            tk::PublishedField("labelMeasured", &F::labelMeasured),
            tk::PublishedField("labelInfo", &F::labelInfo),
            tk::PublishedField("labelClose", &F::labelClose),
            tk::PublishedField("FadeTimer", &F::FadeTimer),
            tk::PublishedField("labelLeft", &F::labelLeft),
            tk::PublishedField("labelFastLeft", &F::labelFastLeft),
            tk::PublishedField("labelFastRight", &F::labelFastRight),
            tk::PublishedField("labelRight", &F::labelRight),
        },
        {
            tk::PublishedMethod("RulerMouseDown", &F::RulerMouseDown),
            tk::PublishedMethod("FormKeyDown", &F::FormKeyDown),
            tk::PublishedMethod("labelInfoClick", &F::labelInfoClick),
            tk::PublishedMethod("labelCloseClick", &F::labelCloseClick),
            tk::PublishedMethod("FadeTimerTimer", &F::FadeTimerTimer),
            tk::PublishedMethod("labelFastLeftMouseDown", &F::labelFastLeftMouseDown),
            tk::PublishedMethod("labelLeftMouseDown", &F::labelLeftMouseDown),
            tk::PublishedMethod("labelRightMouseDown", &F::labelRightMouseDown),
            tk::PublishedMethod("labelFastRightMouseDown", &F::labelFastRightMouseDown),
        });
    return published;
}
