/*
 * Draws a modal message box in software and runs it on a layer surface of its own. Creating a box
 * measures and paints it into a bitmap, so its size is known before anything is on the screen.
 * RunDialog then makes the surface, waits for its configure, shows the bitmap and turns the event
 * loop until a result is set. Keys, the pointer and EndDialog end the box only by setting that
 * result. Button changes are painted into the same bitmap, which is then copied whole into a
 * shared memory buffer.
 */
#include "wl_dialog.h"

#include "../Messages.h"
#include "../x11/x11_icons.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace tk::wl {

using namespace box_look;

namespace {

// The same look as the X11 box (MessageBoxLayout.h), in the message font
// on a face-coloured body.
const FaceRequest kMessageFont{"sans-serif", 12, false};
constexpr TColor kFace = 0xF0F0F0;

// Clipping first keeps the writes inside the pixel array: in a picture 10 wide, {-2, 0, 5, 1}
// becomes {0, 0, 3, 1} and fills three pixels.
void FillRect(TBitmap& picture, TRect r, TColor color) {
    r = r.Intersect({0, 0, picture.Width, picture.Height});
    for (int y = r.top; y < r.Bottom(); ++y)
        std::fill_n(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width +
                        r.left,
                    r.width, color);
}

// The border lies inside the rectangle, since Bottom() and Right() are one past the end: {2, 3,
// 10, 5} has its last row at 7 and its last column at 11.
void FrameRect(TBitmap& picture, TRect r, TColor color) {
    FillRect(picture, {r.left, r.top, r.width, 1}, color);
    FillRect(picture, {r.left, r.Bottom() - 1, r.width, 1}, color);
    FillRect(picture, {r.left, r.top, 1, r.height}, color);
    FillRect(picture, {r.Right() - 1, r.top, 1, r.height}, color);
}

const zwlr_layer_surface_v1_keyboard_interactivity kBoxKeyboard =
    ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;

} // namespace

WlDialog::WlDialog(Fonts& fonts, const DialogSpec& s)
    : request(s), lines(SplitMessageLines(s.Text)), font(&fonts.Get(kMessageFont)) {
    // The layout comes first because the bitmap takes its size from it, and Paint writes icon
    // pixels into the bitmap without clipping.
    Layout(fonts);
    picture = {
        layout.client.cx, layout.client.cy,
        std::vector<TColor>(static_cast<std::size_t>(layout.client.cx) * layout.client.cy, kFace)};
    Paint(fonts);
}

// The widest line sets the text width. One height serves for all lines, as they share one font.
void WlDialog::Layout(Fonts& fonts) {
    int textWidth = 0, lineHeight = 0;
    for (const std::string& line : lines) {
        const TSize extent = fonts.Extent(*font, line);
        textWidth = std::max(textWidth, extent.cx);
        lineHeight = extent.cy;
    }
    layout = LayOutMessageBox(textWidth, lineHeight, static_cast<int>(lines.size()));
}

void WlDialog::Paint(Fonts& fonts) {
    FillRect(picture, {0, 0, layout.client.cx, layout.client.cy}, kFace);
    const TBitmap& icon = request.Kind == mtError ? x11::ErrorIcon() : x11::InformationIcon();
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            picture.Pixels[static_cast<std::size_t>(layout.icon.y + y) * layout.client.cx +
                           layout.icon.x + x] = icon.At(x, y);
    TPoint at = layout.text;
    for (const std::string& line : lines) {
        fonts.Draw(*font, picture, {0, 0, layout.client.cx, layout.client.cy}, kText, at, line);
        at.y += layout.lineHeight;
    }
    PaintButton(fonts);
}

void WlDialog::PaintButton(Fonts& fonts) {
    // The button looks pressed only while the pointer is over it, so dragging off shows that a
    // release there does nothing.
    const bool down = pressed && pointerInButton;
    FillRect(picture, layout.button, down ? kButtonPressed : kButtonFace);
    // The default button wears the accent border.
    FrameRect(picture, layout.button, kDefaultBorder);
    FrameRect(picture,
              {layout.button.left + 1, layout.button.top + 1, layout.button.width - 2,
               layout.button.height - 2},
              kButtonBorder);
    const std::string caption = "OK";
    const TSize extent = fonts.Extent(*font, caption);
    fonts.Draw(*font, picture, layout.button, kText,
               {layout.button.left + (layout.button.width - extent.cx) / 2,
                layout.button.top + (layout.button.height - extent.cy) / 2},
               caption);
}

WlDialog* WaylandPlatform::FindDialogSurface(wl_surface* surface) {
    // A box that is not up may have no surface, and a null argument could then match it.
    if (surface == nullptr) return nullptr;
    for (auto& [id, d] : dialogs_)
        if (d->surface.surface == surface) return d.get();
    return nullptr;
}

DialogId WaylandPlatform::NewDialog(const DialogSpec& request) {
    auto dialog = std::make_unique<WlDialog>(fonts_, request);
    const auto id = static_cast<DialogId>(nextDialogId_++);
    dialog->id = id;
    dialogs_[id] = std::move(dialog);
    return id;
}

TSize WaylandPlatform::DialogSize(DialogId dialog) const {
    // No frame: a layer surface is all client.
    auto found = dialogs_.find(dialog);
    return found == dialogs_.end() ? TSize{} : found->second->layout.client;
}

namespace {

void PresentDialog(WlDialog& d, WaylandPlatform& platform) {
    // The layer shell protocol forbids attaching a buffer before the first configure, so until
    // then nothing is drawn.
    if (!d.surface.configured) return;
    ShmBuffer& buffer = d.surface.FreeBuffer(platform.Shm(), d.placement.bufferSize);
    buffer.Clear();
    // The buffer can be larger than the picture, which starts at the placement's offset; the top
    // byte makes its pixels opaque.
    for (int y = 0; y < d.layout.client.cy && y + d.placement.offset.y < buffer.size.cy; ++y)
        for (int x = 0; x < d.layout.client.cx && x + d.placement.offset.x < buffer.size.cx; ++x)
            buffer.pixels[static_cast<std::size_t>(y + d.placement.offset.y) * buffer.size.cx + x +
                          d.placement.offset.x] = 0xFF000000u | d.picture.At(x, y);
    platform.SetBufferScale(d.surface, d.placement.logicalSize);
    wl_surface_attach(d.surface.surface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(d.surface.surface, 0, 0, buffer.size.cx, buffer.size.cy);
    // The compositor may read the buffer from the commit until it releases it, so it must not be
    // drawn into meanwhile.
    buffer.busy = true;
    wl_surface_commit(d.surface.surface);
}

// Splits the place into a margin in logical pixels and a rest in device pixels: at scale 240, 101
// gives margin 50 and offset 1. The margin and size requests take effect at the next commit, so
// PresentDialog has to follow.
void PlaceDialog(WlDialog& d, Scale120 scale) {
    d.placement = PlaceInDevicePixels(d.place, d.layout.client, scale);
    if (d.surface.layer == nullptr) return;
    zwlr_layer_surface_v1_set_margin(d.surface.layer, d.placement.margin.y, 0, 0,
                                     d.placement.margin.x);
    zwlr_layer_surface_v1_set_size(d.surface.layer,
                                   static_cast<std::uint32_t>(d.placement.logicalSize.cx),
                                   static_cast<std::uint32_t>(d.placement.logicalSize.cy));
}

} // namespace

void WaylandPlatform::MoveDialog(DialogId dialog, TPoint topLeft) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return;
    WlDialog& d = *found->second;
    d.place = topLeft;
    PlaceDialog(d, OutputScale());
    PresentDialog(d, *this);
    Flush();
}

void WaylandPlatform::EndDialog(DialogId dialog, TModalResult result) {
    auto found = dialogs_.find(dialog);
    // The first result stands; a later call does not replace it.
    if (found != dialogs_.end() && !found->second->result) found->second->result = result;
}

ModalOutcome WaylandPlatform::RunDialog(DialogId dialog, TPoint topLeft) {
    auto found = dialogs_.find(dialog);
    if (found == dialogs_.end()) return {mrCancel, false};
    WlDialog& d = *found->second;
    d.result.reset();
    d.place = topLeft;
    // Exclusive: the keys go to the box while it is up, as they go to a
    // modal box elsewhere.
    CreateLayer(d.surface, "ulmekruler-box", kBoxKeyboard);
    // The layer must exist by now, or the margin and size would not be sent; they go out before
    // the wait for the configure that answers them.
    PlaceDialog(d, OutputScale());
    AwaitConfigure(d.surface);
    PresentDialog(d, *this);
    Flush();
    // Kept so that a box run from within another's loop gives the outer one its place back.
    WlDialog* outer = runningDialog_;
    runningDialog_ = &d;
    while (!d.result && !closeRequested_)
        RunOnce(true);
    // A close request ends the loop without an answer, which counts as cancel.
    if (!d.result) d.result = mrCancel;
    // Read before the keyboard surface is cleared below, or it would always be false.
    const bool wasActive = keyboardSurface_ == d.surface.surface;
    runningDialog_ = outer;
    if (pointerSurface_ == d.surface.surface) pointerSurface_ = nullptr;
    if (keyboardSurface_ == d.surface.surface) keyboardSurface_ = nullptr;
    DestroyLayer(d.surface);
    return {*d.result, wasActive};
}

// Frees the box, so it must not be called while RunDialog is still using it; EndDialog ends the
// loop first.
void WaylandPlatform::DisposeDialog(DialogId dialog) {
    dialogs_.erase(dialog);
}

void WaylandPlatform::DialogKey(WlDialog& d, Word key) {
    // OK is the default button (Enter), the cancel button (Esc) and the
    // focused one (Space).
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE) d.result = mrOk;
}

void WaylandPlatform::DialogPointer(WlDialog& d, std::optional<std::uint32_t> code, bool pressed,
                                    double x, double y) {
    // The button lies in picture pixels, so the offset is taken off: at scale 240 with offset 1,
    // surface x 10.0 is picture column 19.
    const TPoint pos = PictureOfSurfacePoint(x, y, d.placement, OutputScale());
    const bool inside = d.layout.button.Contains(pos);
    if (!code) {
        // Without a code this is motion, which needs a repaint only when a held press crosses the
        // button's edge.
        if (!d.pressed || inside == d.pointerInButton) return;
        d.pointerInButton = inside;
    } else if (*code != BTN_LEFT) {
        return;
    } else if (pressed) {
        // A press outside the button leaves pressed false, so a release over it later does
        // nothing.
        d.pressed = d.pointerInButton = inside;
    } else {
        if (!d.pressed) return;
        d.pressed = false;
        if (inside) d.result = mrOk;
    }
    d.PaintButton(fonts_);
    PresentDialog(d, *this);
    Flush();
}

} // namespace tk::wl
