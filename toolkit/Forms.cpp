#include "Forms.h"

#include "Application.h"
#include "FormReader.h"
#include "Geometry.h"
#include "Messages.h"
#include "Streams.h"

#include <stdexcept>

namespace tk {

bool TComponent::ReadProperty(PropertyReader&) {
    return false;
}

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

bool TControl::ReadProperty(PropertyReader& reader) {
    if (reader.Is("Left")) {
        bounds_.left = reader.Integer();
    } else if (reader.Is("Top")) {
        bounds_.top = reader.Integer();
    } else if (reader.Is("Width")) {
        bounds_.width = reader.Integer();
    } else if (reader.Is("Height")) {
        bounds_.height = reader.Integer();
    } else if (reader.Is("Cursor")) {
        Cursor = reader.Cursor();
    } else if (reader.Is("Hint")) {
        Hint = reader.String();
    } else if (reader.Is("ShowHint")) {
        ShowHint = reader.Boolean();
    } else if (reader.Is("ParentShowHint")) {
        ParentShowHint = reader.Boolean();
    } else if (reader.Is("OnMouseDown")) {
        OnMouseDown = reader.Event<TMouseEvent>();
    } else if (reader.Is("OnClick")) {
        OnClick = reader.Event<TNotifyEvent>();
    } else {
        return false;
    }
    return true;
}

// --- TImage ---------------------------------------------------------------

void TImage::Paint(Canvas& canvas) const {
    canvas.DrawBitmap(Picture, {Left(), Top()});
}

bool TImage::ReadProperty(PropertyReader& reader) {
    if (reader.Is("Picture.Data")) {
        try {
            Picture = ReadBitmapStream(reader.Binary());
        } catch (const EInvalidGraphic& error) {
            reader.Fail(error.what());
        }
        return true;
    }
    return TControl::ReadProperty(reader);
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
        Alignment == taCenter ? Application->GetPlatform().TextExtent(font, caption_).cx : 0;
    canvas.DrawLabelText(font, TextOrigin(textWidth), caption_);
}

bool TLabel::ReadProperty(PropertyReader& reader) {
    if (reader.Is("Caption")) {
        caption_ = reader.String();
    } else if (reader.Is("Alignment")) {
        Alignment =
            reader.Enum<TAlignment>({{"taLeftJustify", taLeftJustify}, {"taCenter", taCenter}});
    } else if (reader.Is("AutoSize")) {
        AutoSize = reader.Boolean();
    } else if (reader.Is("ParentFont")) {
        ParentFont = reader.Boolean();
    } else if (reader.Is("Transparent")) {
        // Labels here are always transparent; a description may not ask otherwise.
        if (!reader.Boolean()) reader.Fail("Invalid property value");
    } else if (reader.ReadFont(Font)) {
        ParentFont = false;
    } else {
        return TControl::ReadProperty(reader);
    }
    return true;
}

void TLabel::Loaded() {
    if (ParentFont && Parent() != nullptr) Font = Parent()->Font;
    if (AutoSize) AdjustSize();
}

void TLabel::AdjustSize() {
    // Keeps the left and top edges; takes exactly the text's size.
    const TSize size = Application->GetPlatform().TextExtent(Font, caption_);
    SetBounds({Left(), Top(), size.cx, size.cy});
}

// --- TTimer ---------------------------------------------------------------

TTimer::~TTimer() {
    if (id_ != TimerId::None && Application != nullptr) Application->GetPlatform().StopTimer(id_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    Platform& platform = Application->GetPlatform();
    if (id_ != TimerId::None) {
        platform.StopTimer(id_);
        id_ = TimerId::None;
    }
    if (!loaded_ || !enabled_ || Interval == 0 || !OnTimer) return;
    id_ = platform.StartTimer(Interval);
    if (id_ == TimerId::None) throw std::runtime_error("Not enough timers available");
}

bool TTimer::ReadProperty(PropertyReader& reader) {
    if (reader.Is("Interval")) {
        const int interval = reader.Integer();
        if (interval < 0) reader.Fail("Invalid property value");
        Interval = static_cast<unsigned>(interval);
    } else if (reader.Is("Enabled")) {
        enabled_ = reader.Boolean();
    } else if (reader.Is("OnTimer")) {
        OnTimer = reader.Event<TNotifyEvent>();
    } else {
        return false;
    }
    return true;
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
        Application->GetPlatform().MoveWindowTo(handle_, topLeft);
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
    return HandleAllocated() && Application->GetPlatform().HasLayeredService();
}

void TForm::SetAlphaBlendValue(std::uint8_t value) {
    if (value == alphaBlendValue_) return;
    alphaBlendValue_ = value;
    ApplyOpacity();
}

void TForm::ApplyOpacity() {
    if (!Layered() || !(AlphaBlend || TransparentColor)) return;
    // A keyed window that does not blend is shown whole.
    Application->GetPlatform().SetOpacity(handle_, AlphaBlend ? alphaBlendValue_ : 255);
}

void TForm::Close() {
    // Nothing here asks to keep the window open, and the main form's close
    // ends the application instead of hiding the window.
    if (Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

void TForm::Perform(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) {
    // The form handles no message itself; of the system's default handling
    // the program asks only the move command (any low bits), which hands
    // the window to the system's pointer-driven move.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MOVE && HandleAllocated())
        Application->GetPlatform().BeginSystemMove(handle_);
}

void TForm::CreateHandle() {
    Platform& platform = Application->GetPlatform();
    handle_ = platform.NewWindow(
        {caption_, {bounds_.width, bounds_.height}, {bounds_.left, bounds_.top}});
    if (handle_ == WindowId::None) throw std::runtime_error("Error creating window");
    // Key and opacity both set while the window is still hidden.
    ImagesChanged();
    ApplyOpacity();
    if (FormStyle == fsStayOnTop) platform.SetTopmost(handle_, true);
}

void TForm::DestroyHandle() {
    if (!HandleAllocated() || Application == nullptr) return;
    Application->GetPlatform().DisposeWindow(handle_);
    handle_ = WindowId::None;
}

void TForm::ApplyStartPosition() {
    TPoint start{bounds_.left, bounds_.top};
    if (Position == poDesktopCenter)
        start = DesktopCenter(Application->GetPlatform().VirtualScreenSize(),
                              {bounds_.width, bounds_.height});
    // From now on the window stays where it is put, also when shown again.
    Position = poDesigned;
    MoveTo(start);
}

void TForm::Show() {
    if (visible_) return;
    if (Position != poDesigned) ApplyStartPosition();
    visible_ = true;
    Application->GetPlatform().ShowAndActivate(handle_);
}

void TForm::Hide() {
    if (!visible_) return;
    visible_ = false;
    Application->GetPlatform().HideWindow(handle_);
}

void TForm::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (HandleAllocated()) Application->GetPlatform().EnableInput(handle_, enabled);
}

TControl* TForm::ControlAt(TPoint client) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->BoundsRect().Contains(client)) return *it;
    return nullptr;
}

void TForm::PaintControls(Canvas& canvas, TRect dirty) const {
    for (const TControl* control : controls_)
        if (!control->BoundsRect().Intersect(dirty).Empty()) control->Paint(canvas);
}

void TForm::InvalidateRect(TRect rect) const {
    if (HandleAllocated() && !rect.Empty()) Application->GetPlatform().Invalidate(handle_, rect);
}

void TForm::ImagesChanged() {
    if (!Layered() || !TransparentColor) return;
    Application->GetPlatform().SetColorKey(
        handle_, TransparentColorValue, BuildKeyMask(ComposeImages(*this), TransparentColorValue));
}

void TForm::AddControl(TControl* control) {
    control->SetParent(this);
    controls_.push_back(control);
}

bool TForm::ReadProperty(PropertyReader& reader) {
    if (reader.Is("Caption")) {
        caption_ = reader.String();
    } else if (reader.Is("Left")) {
        bounds_.left = reader.Integer();
    } else if (reader.Is("Top")) {
        bounds_.top = reader.Integer();
    } else if (reader.Is("ClientWidth")) {
        bounds_.width = reader.Integer();
    } else if (reader.Is("ClientHeight")) {
        bounds_.height = reader.Integer();
    } else if (reader.Is("AlphaBlend")) {
        AlphaBlend = reader.Boolean();
    } else if (reader.Is("AlphaBlendValue")) {
        const int value = reader.Integer();
        if (value < 0 || value > 255) reader.Fail("Invalid property value");
        alphaBlendValue_ = static_cast<std::uint8_t>(value);
    } else if (reader.Is("TransparentColor")) {
        TransparentColor = reader.Boolean();
    } else if (reader.Is("TransparentColorValue")) {
        TransparentColorValue = reader.Color();
    } else if (reader.Is("BorderStyle")) {
        BorderStyle = reader.Enum<TFormBorderStyle>({{"bsNone", bsNone}});
    } else if (reader.Is("FormStyle")) {
        FormStyle = reader.Enum<TFormStyle>({{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}});
    } else if (reader.Is("Position")) {
        Position = reader.Enum<TPosition>(
            {{"poDesigned", poDesigned}, {"poDesktopCenter", poDesktopCenter}});
    } else if (reader.Is("Color")) {
        Color = reader.Color();
    } else if (reader.Is("OnKeyDown")) {
        OnKeyDown = reader.Event<TKeyEvent>();
    } else {
        return reader.ReadFont(Font);
    }
    return true;
}

void TForm::Loaded() {
    if (bounds_.width <= 0 || bounds_.height <= 0) throw EReadError("The window needs a size");
}

} // namespace tk
