#include "Forms.h"

#include "Geometry.h"
#include "Messages.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace tk {

FormHost* Host = nullptr;

namespace {

// The form's image controls drawn in stacking order over its colour: what
// the window shows apart from label text, which never uses the key colour.
TBitmap ComposeImages(const TForm& form) {
    TBitmap out{form.Width(), form.Height(), {}};
    out.Pixels.assign(static_cast<std::size_t>(out.Width) * out.Height, form.Color);
    for (const TControl* control : form.Controls()) {
        const auto* image = dynamic_cast<const TImage*>(control);
        if (image == nullptr) continue;
        const TBitmap& pic = image->Picture;
        const TRect drawn = TRect{image->Left(), image->Top(), pic.Width, pic.Height}
                                .Intersect(image->BoundsRect())
                                .Intersect({0, 0, out.Width, out.Height});
        if (drawn.Empty()) continue;
        // Row by row: the form's picture is as wide as the window.
        for (int y = drawn.top; y < drawn.Bottom(); ++y) {
            const TColor* from =
                &pic.Pixels[static_cast<std::size_t>(y - image->Top()) * pic.Width +
                            static_cast<std::size_t>(drawn.left - image->Left())];
            std::copy_n(from, drawn.width,
                        out.Pixels.begin() +
                            static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * out.Width +
                                                        static_cast<std::size_t>(drawn.left)));
        }
    }
    return out;
}

} // namespace

// --- TControl -------------------------------------------------------------

void TControl::SetLeft(int left) {
    if (left == bounds_.left) return;
    SetBounds({left, bounds_.top, bounds_.width, bounds_.height});
}

void TControl::SetBounds(TRect bounds) {
    if (bounds == bounds_) return;
    const TRect old = bounds_;
    bounds_ = bounds;
    Invalidate(old);
    Invalidate(bounds_);
    BoundsChanged();
}

bool TControl::HintEnabled() const {
    const bool show = ParentShowHint ? false : ShowHint;
    return show && !Hint.empty();
}

void TControl::Invalidate(TRect rect) const {
    if (parent_ != nullptr) parent_->InvalidateRect(rect);
}

// --- TImage ---------------------------------------------------------------

void TImage::Paint(Canvas& canvas) const {
    canvas.DrawBitmap(Picture, {Left(), Top()});
}

void TImage::BoundsChanged() {
    // Moving a picture changes which pixels are the key colour.
    if (Parent() != nullptr) Parent()->ImagesChanged();
}

// --- TLabel ---------------------------------------------------------------

void TLabel::SetCaption(std::string caption) {
    if (caption == caption_) return;
    // The old text goes first: the controls beneath are drawn again over it.
    Invalidate(BoundsRect());
    caption_ = std::move(caption);
    if (AutoSize) AdjustSize();
    Invalidate(BoundsRect());
}

TPoint TLabel::TextOrigin(int textWidth) const {
    if (Alignment == taCenter) return {Left() + (Width() - textWidth) / 2, Top()};
    return {Left(), Top()};
}

void TLabel::Paint(Canvas& canvas) const {
    if (caption_.empty()) return;
    const TFont& font = ParentFont && Parent() != nullptr ? Parent()->Font : Font;
    const int textWidth =
        Alignment == taCenter ? Host->GetPlatform().TextExtent(font, caption_).cx : 0;
    canvas.DrawLabelText(font, TextOrigin(textWidth), caption_);
}

void TLabel::Loaded() {
    if (ParentFont && Parent() != nullptr) Font = Parent()->Font;
    // Measuring needs the system's face, and the first face costs the
    // font configuration: the window is asked for first, and the label
    // takes its text's size before anything is painted (LayOut).
    sizePending_ = AutoSize;
}

void TLabel::LayOut() {
    if (sizePending_ && AutoSize) AdjustSize();
    sizePending_ = false;
}

void TLabel::FacesChanged() {
    // Not measured yet, it is measured before the first paint anyway.
    if (AutoSize && !sizePending_) AdjustSize();
}

void TLabel::AdjustSize() {
    sizePending_ = false;
    // Keeps the left and top edges; takes exactly the text's size.
    const TSize size = Host->GetPlatform().TextExtent(Font, caption_);
    SetBounds({Left(), Top(), size.cx, size.cy});
}

// --- TTimer ---------------------------------------------------------------

TTimer::~TTimer() {
    if (id_ != TimerId::None && Host != nullptr) Host->GetPlatform().StopTimer(id_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    Platform& platform = Host->GetPlatform();
    if (id_ != TimerId::None) {
        platform.StopTimer(id_);
        id_ = TimerId::None;
    }
    if (!loaded_ || !enabled_ || Interval == 0 || !OnTimer) return;
    id_ = platform.StartTimer(Interval);
    if (id_ == TimerId::None) throw std::runtime_error("Not enough timers available");
}

void TTimer::Loaded() {
    // The timer runs from the moment the description is loaded; its ticks
    // wait for the message loop.
    loaded_ = true;
    UpdateTimer();
}

// --- TForm ----------------------------------------------------------------

TForm::~TForm() {
    DestroyComponents();
    DestroyHandle();
}

void TForm::SetLeft(int left) {
    MoveTo({left, bounds_.top});
}
void TForm::SetTop(int top) {
    MoveTo({bounds_.left, top});
}

// The system has the last word on where the window is. A move asked of it
// is the window's place at once, so keys pressed faster than the system
// answers add up; the backend reports the place the system confirms once
// it has answered every move asked (or a place it chose by itself: its
// placement, keeping the window on the screen, a drag), and that is the
// window's, whatever the system chose.
void TForm::MoveTo(TPoint topLeft) {
    if (topLeft.x == bounds_.left && topLeft.y == bounds_.top) return;
    const TRect before = bounds_;
    bounds_.left = topLeft.x;
    bounds_.top = topLeft.y;
    if (!HandleAllocated()) return;
    try {
        Host->GetPlatform().MoveWindowTo(handle_, topLeft);
    } catch (...) {
        // The record follows only a move that happened.
        bounds_ = before;
        throw;
    }
}

void TForm::Placed(TPoint topLeft) {
    bounds_.left = topLeft.x;
    bounds_.top = topLeft.y;
}

bool TForm::Layered() const {
    return HandleAllocated() && Host->GetPlatform().HasLayeredService();
}

void TForm::SetAlphaBlendValue(std::uint8_t value) {
    if (value == alphaBlendValue_) return;
    alphaBlendValue_ = value;
    ApplyOpacity();
}

void TForm::ApplyOpacity() {
    if (!Layered() || !(AlphaBlend || TransparentColor)) return;
    // A keyed window that does not blend is shown whole.
    Host->GetPlatform().SetOpacity(handle_, AlphaBlend ? alphaBlendValue_ : 255);
}

void TForm::Close() {
    // Nothing here asks to keep the window open, and the main form's close
    // ends the application instead of hiding the window.
    if (Host->MainForm() == this) {
        Host->Terminate();
    } else {
        Hide();
    }
}

void TForm::Perform(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) {
    // The form handles no message itself; of the system's default handling
    // the program asks only the move command (any low bits), which hands
    // the window to the system's pointer-driven move.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MOVE && HandleAllocated())
        Host->GetPlatform().BeginSystemMove(handle_);
}

void TForm::CreateHandle() {
    Platform& platform = Host->GetPlatform();
    handle_ = platform.NewWindow(
        {caption_, {bounds_.width, bounds_.height}, {bounds_.left, bounds_.top}});
    if (handle_ == WindowId::None) throw std::runtime_error("Error creating window");
    // Key and opacity both set while the window is still hidden.
    ImagesChanged();
    ApplyOpacity();
    if (FormStyle == fsStayOnTop) platform.SetTopmost(handle_, true);
}

void TForm::DestroyHandle() {
    if (!HandleAllocated() || Host == nullptr) return;
    Host->GetPlatform().DisposeWindow(handle_);
    handle_ = WindowId::None;
}

void TForm::ApplyStartPosition() {
    TPoint start{bounds_.left, bounds_.top};
    if (Position == poDesktopCenter)
        start =
            DesktopCenter(Host->GetPlatform().VirtualScreenSize(), {bounds_.width, bounds_.height});
    // From now on the window stays where it is put, also when shown again.
    Position = poDesigned;
    MoveTo(start);
}

void TForm::Show() {
    if (visible_) return;
    if (Position != poDesigned) ApplyStartPosition();
    visible_ = true;
    Host->GetPlatform().ShowAndActivate(handle_);
}

void TForm::Hide() {
    if (!visible_) return;
    visible_ = false;
    Host->GetPlatform().HideWindow(handle_);
}

void TForm::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (HandleAllocated()) Host->GetPlatform().EnableInput(handle_, enabled);
}

TControl* TForm::ControlAt(TPoint client) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->BoundsRect().Contains(client)) return *it;
    return nullptr;
}

void TForm::LayOutControls() {
    if (laidOut_) return;
    laidOut_ = true;
    // Only before the window's first paint, which is of the whole window:
    // the sizes taken here need no paint of their own.
    layingOut_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{layingOut_};
    for (TControl* control : controls_)
        control->LayOut();
}

void TForm::PaintControls(Canvas& canvas, TRect dirty) const {
    for (const TControl* control : controls_)
        if (!control->BoundsRect().Intersect(dirty).Empty()) control->Paint(canvas);
}

void TForm::InvalidateRect(TRect rect) const {
    if (HandleAllocated() && !layingOut_ && !rect.Empty())
        Host->GetPlatform().Invalidate(handle_, rect);
}

void TForm::FacesChanged() {
    for (TControl* control : controls_)
        control->FacesChanged();
    InvalidateRect({0, 0, Width(), Height()});
}

void TForm::ImagesChanged() {
    if (!Layered() || !TransparentColor) return;
    Host->GetPlatform().SetColorKey(handle_, TransparentColorValue,
                                    BuildKeyMask(ComposeImages(*this), TransparentColorValue));
}

void TForm::AddControl(TControl* control) {
    control->SetParent(this);
    controls_.push_back(control);
}

} // namespace tk
