// The widget layer the program is written against: components owned by a
// form, image and label controls, a timer, and the form itself.
#pragma once

#include "Platform.h"
#include "Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tk {

class TForm;
enum TPosition : std::uint8_t { poDesigned, poDesktopCenter, poScreenCenter, poOwnerFormCenter };
// The description reader's tables: they set what a window description
// holds, before the form is made.
struct PropertyTables;

class TObject {
  public:
    virtual ~TObject() = default;
};

// What the widgets ask of the application that runs them, and no more: the
// window system, the main form and the end of the run, and the modal rules
// for a box. The application object is the one host; the widgets know it
// only as this, so they depend on nothing above them.
class FormHost {
  public:
    virtual Platform& GetPlatform() = 0;
    virtual TForm* MainForm() const = 0;
    virtual void Terminate() = 0;
    virtual TModalResult ExecuteModal(DialogId dialog, TPosition position) = 0;

  protected:
    ~FormHost() = default;
};

// The host while a program runs; null before and after.
extern FormHost* Host;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// A component belongs to its owner, which destroys it with itself.
class TComponent : public TObject {
  public:
    TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;

    template <class T> T* InsertComponent(std::unique_ptr<T> component) {
        T* raw = component.get();
        components_.push_back(std::move(component));
        return raw;
    }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

    // Called once every property of the whole form has been read.
    virtual void Loaded() {}

  protected:
    void DestroyComponents() { components_.clear(); }

  private:
    std::vector<std::unique_ptr<TComponent>> components_;
};

enum TAlignment : std::uint8_t { taLeftJustify, taCenter };

// A rectangle inside a form that draws itself and takes the pointer.
class TControl : public TComponent {
  public:
    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.width; }
    int Height() const { return bounds_.height; }
    TRect BoundsRect() const { return bounds_; }
    // Repaints the old and the new place; setting the same value does nothing.
    void SetLeft(int left);
    void SetBounds(TRect bounds);

    TCursor Cursor = crDefault;
    std::string Hint;
    bool ShowHint = false;
    bool ParentShowHint = true;
    TMouseEvent OnMouseDown;
    TNotifyEvent OnClick;

    TForm* Parent() const { return parent_; }
    void SetParent(TForm* form) { parent_ = form; }
    // Whether a tooltip may show for this control.
    bool HintEnabled() const;
    // Takes the size that only the system can tell (a label's text); the
    // form asks it once, just before its window's first paint.
    virtual void LayOut() {}
    // The system's faces changed since: a control sized by its text takes
    // its size again.
    virtual void FacesChanged() {}

    virtual void Paint(Canvas& canvas) const = 0;

  protected:
    void Invalidate(TRect rect) const;
    virtual void BoundsChanged() {}

  private:
    friend struct PropertyTables;

    TRect bounds_;
    TForm* parent_ = nullptr;
};

class TImage : public TControl {
  public:
    TBitmap Picture;

    void Paint(Canvas& canvas) const override;

  protected:
    void BoundsChanged() override;
};

// Always transparent: draws only its text, on one line, at the top.
class TLabel : public TControl {
  public:
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    TAlignment Alignment = taLeftJustify;
    bool AutoSize = true;
    bool ParentFont = true;
    TFont Font;

    void Paint(Canvas& canvas) const override;
    void Loaded() override;
    void LayOut() override;
    void FacesChanged() override;

  private:
    friend struct PropertyTables;

    void AdjustSize();
    TPoint TextOrigin(int textWidth) const;

    std::string caption_;
    // Loaded with AutoSize and not measured yet (LayOut).
    bool sizePending_ = false;
};

class TTimer : public TComponent {
  public:
    ~TTimer() override;

    unsigned Interval = 1000;
    TNotifyEvent OnTimer;

    bool Enabled() const { return enabled_; }
    // Starting fails with an error when the system has no timer to give.
    void SetEnabled(bool enabled);
    TimerId Id() const { return id_; }

    void Loaded() override;

  private:
    friend struct PropertyTables;

    void UpdateTimer();

    bool enabled_ = true;
    bool loaded_ = false;
    TimerId id_ = TimerId::None;
};

// Stands for the application manifest, which the resource compiler puts
// into the executable; it does nothing at run time.
class TXPManifest : public TComponent {};

enum TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };

class TForm : public TComponent {
  public:
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.width; }
    int Height() const { return bounds_.height; }
    TRect BoundsRect() const { return bounds_; }
    // Moves the window at once, without resizing, restacking or activating.
    void SetLeft(int left);
    void SetTop(int top);

    bool AlphaBlend = false;
    std::uint8_t AlphaBlendValue() const { return alphaBlendValue_; }
    // Applies the new opacity at once; the same value makes no call.
    void SetAlphaBlendValue(std::uint8_t value);
    bool TransparentColor = false;
    TColor TransparentColorValue = clBlack;
    TFormStyle FormStyle = fsNormal;
    TPosition Position = poDesigned;
    TColor Color = clBtnFace;
    TFont Font;
    TKeyEvent OnKeyDown;

    void Close();
    // Sends a message through the form's own handling, which passes what it
    // does not handle to the system's default processing.
    void Perform(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

    // --- used by the toolkit ----------------------------------------------
    WindowId Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != WindowId::None; }
    void CreateHandle();
    void DestroyHandle();
    void Show();
    void Hide();
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Topmost() const { return FormStyle == fsStayOnTop; }
    // Controls in creation order, which is also their stacking order.
    const std::vector<TControl*>& Controls() const { return controls_; }
    TControl* ControlAt(TPoint client) const;
    // Lets every control take its system-given size, once; the backend's
    // first paint of the window asks it (TApplication's Paint).
    void LayOutControls();
    void PaintControls(Canvas& canvas, TRect dirty) const;
    void InvalidateRect(TRect rect) const;
    void ImagesChanged();
    // The system's faces are not those the text was measured and drawn
    // with: the controls take their sizes again, and all is painted anew.
    void FacesChanged();
    // Where the system says the window is (see MoveTo).
    void Placed(TPoint topLeft);

    void AddControl(TControl* control);

  private:
    friend struct PropertyTables;

    bool Layered() const;
    void ApplyOpacity();
    void ApplyStartPosition();
    void MoveTo(TPoint topLeft);

    std::string caption_;
    TRect bounds_;
    std::uint8_t alphaBlendValue_ = 255;
    WindowId handle_ = WindowId::None;
    bool visible_ = false;
    bool enabled_ = true;
    bool laidOut_ = false;
    bool layingOut_ = false;
    std::vector<TControl*> controls_;
};

} // namespace tk
