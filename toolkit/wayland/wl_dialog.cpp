#include "wl_dialog.h"

#include "../Messages.h"
#include "../x11/x11_icons.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace tk::wl {

namespace {

// The same look as the X11 box: the message font, a face-coloured body,
// the icon left of the text and one button centred below it.
const FaceRequest kMessageFont{"sans-serif", 12, false};
constexpr TColor kFace = 0xF0F0F0;
constexpr TColor kText = 0x000000;
constexpr TColor kButtonFace = 0xE1E1E1;
constexpr TColor kButtonPressed = 0xCCE4F7;
constexpr TColor kButtonBorder = 0xADADAD;
constexpr TColor kDefaultBorder = 0x0078D7;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMinWidth = 180;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

void FillRect(TBitmap& picture, TRect r, TColor color) {
    r = r.Intersect({0, 0, picture.Width, picture.Height});
    for (int y = r.top; y < r.Bottom(); ++y)
        std::fill_n(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width +
                        r.left,
                    r.width, color);
}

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
    : request(s), lines(SplitLines(s.Text)), font(&fonts.Get(kMessageFont)) {
    Layout(fonts);
    picture = {client.cx, client.cy,
               std::vector<TColor>(static_cast<std::size_t>(client.cx) * client.cy, kFace)};
    Paint(fonts);
}

void WlDialog::Layout(Fonts& fonts) {
    int textWidth = 0, lineHeight = 0;
    for (const std::string& line : lines) {
        const TSize extent = fonts.Extent(*font, line);
        textWidth = std::max(textWidth, extent.cx);
        lineHeight = extent.cy;
    }
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    const int contentHeight = std::max(kIconSize, textHeight);
    client.cx = std::max({kMargin + kIconSize + kMargin + textWidth + kMargin,
                          kButtonWidth + 2 * kMargin, kMinWidth});
    const int buttonTop = kMargin + contentHeight + kMargin;
    client.cy = buttonTop + kButtonHeight + kMargin;
    button = {(client.cx - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight};
}

void WlDialog::Paint(Fonts& fonts) {
    FillRect(picture, {0, 0, client.cx, client.cy}, kFace);
    const TBitmap& icon = request.Kind == mtError ? x11::ErrorIcon() : x11::InformationIcon();
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            picture.Pixels[static_cast<std::size_t>(kMargin + y) * client.cx + kMargin + x] =
                icon.At(x, y);
    const int lineHeight = fonts.Extent(*font, "").cy;
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    // Short texts sit level with the icon's middle.
    int top = kMargin + std::max(0, (kIconSize - textHeight) / 2);
    for (const std::string& line : lines) {
        fonts.Draw(*font, picture, {0, 0, client.cx, client.cy}, kText,
                   {kMargin + kIconSize + kMargin, top}, line);
        top += lineHeight;
    }
    PaintButton(fonts);
}

void WlDialog::PaintButton(Fonts& fonts) {
    const bool down = pressed && pointerInButton;
    FillRect(picture, button, down ? kButtonPressed : kButtonFace);
    // The default button wears the accent border.
    FrameRect(picture, button, kDefaultBorder);
    FrameRect(picture, {button.left + 1, button.top + 1, button.width - 2, button.height - 2},
              kButtonBorder);
    const std::string caption = "OK";
    const TSize extent = fonts.Extent(*font, caption);
    fonts.Draw(*font, picture, button, kText,
               {button.left + (button.width - extent.cx) / 2,
                button.top + (button.height - extent.cy) / 2},
               caption);
}

WlDialog* WaylandPlatform::FindDialogSurface(wl_surface* surface) {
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
    return found == dialogs_.end() ? TSize{} : found->second->client;
}

namespace {

void PresentDialog(WlDialog& d, WaylandPlatform& platform) {
    if (!d.surface.configured) return;
    ShmBuffer& buffer = d.surface.FreeBuffer(platform.Shm(), d.placement.bufferSize);
    buffer.Clear();
    for (int y = 0; y < d.client.cy && y + d.placement.offset.y < buffer.size.cy; ++y)
        for (int x = 0; x < d.client.cx && x + d.placement.offset.x < buffer.size.cx; ++x)
            buffer.pixels[static_cast<std::size_t>(y + d.placement.offset.y) * buffer.size.cx + x +
                          d.placement.offset.x] = 0xFF000000u | d.picture.At(x, y);
    platform.SetBufferScale(d.surface, d.placement.logicalSize);
    wl_surface_attach(d.surface.surface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(d.surface.surface, 0, 0, buffer.size.cx, buffer.size.cy);
    buffer.busy = true;
    wl_surface_commit(d.surface.surface);
}

void PlaceDialog(WlDialog& d, Scale120 scale) {
    d.placement = PlaceInDevicePixels(d.place, d.client, scale);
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
    PlaceDialog(d, OutputScale());
    AwaitConfigure(d.surface);
    PresentDialog(d, *this);
    Flush();
    WlDialog* outer = runningDialog_;
    runningDialog_ = &d;
    while (!d.result && !closeRequested_)
        RunOnce(true);
    if (!d.result) d.result = mrCancel;
    const bool wasActive = keyboardSurface_ == d.surface.surface;
    runningDialog_ = outer;
    if (pointerSurface_ == d.surface.surface) pointerSurface_ = nullptr;
    if (keyboardSurface_ == d.surface.surface) keyboardSurface_ = nullptr;
    DestroyLayer(d.surface);
    return {*d.result, wasActive};
}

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
    const TPoint pos = PictureOfSurfacePoint(x, y, d.placement, OutputScale());
    const bool inside = d.button.Contains(pos);
    if (!code) {
        if (!d.pressed || inside == d.pointerInButton) return;
        d.pointerInButton = inside;
    } else if (*code != BTN_LEFT) {
        return;
    } else if (pressed) {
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
