/*
 * Takes the seat's pointer and keyboard events, remembers which surface has each, and passes them
 * on as window events or to a dialog. Pointer positions are kept from the last enter or motion,
 * because button events carry none. While a window is being dragged, drag_ diverts the pointer:
 * relative motion moves the window and ordinary mouse reports stop until the left button is
 * released. Key presses and timed repeats share SendKeyDown, so both reach the same receiver, and
 * the held buttons and the xkb state together make up the shift state of each report.
 */
#include "wl_dialog.h"

#include "../Messages.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>

namespace tk::wl {

namespace {

// The data pointer is the `this` handed over when the listener was added, so these listeners may
// be added with nothing else.
WaylandPlatform& Self(void* data) {
    return *static_cast<WaylandPlatform*>(data);
}

// The entries stand in the protocol's order. The wheel and frame events are ignored but still need
// a function, since libwayland aborts when an event meets a null entry.
const wl_pointer_listener kPointerListener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
       wl_fixed_t y) {
        Self(data).OnPointerEnter(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
        Self(data).OnPointerLeave(surface);
    },
    [](void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
        Self(data).OnPointerMotion(time, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button,
       std::uint32_t state) {
        Self(data).OnPointerButton(serial, time, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// Takes the accelerated travel and leaves the last two values, the unaccelerated one, so that a
// dragged window keeps step with the visible pointer.
const zwp_relative_pointer_v1_listener kRelativeListener = {
    [](void* data, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx,
       wl_fixed_t dy, wl_fixed_t,
       wl_fixed_t) { Self(data).OnRelativeMotion(wl_fixed_to_double(dx), wl_fixed_to_double(dy)); },
};

// The keymap's file descriptor belongs to the receiver: OnKeymap closes it, and so does the branch
// for a format we cannot read. The keys already held at an enter are ignored, so they cause no
// press.
const wl_keyboard_listener kKeyboardListener = {
    [](void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            Self(data).OnKeymap(fd, size);
        else
            close(fd);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
        Self(data).OnKeyboardEnter(surface);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { Self(data).OnKeyboardLeave(); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) { Self(data).OnKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked,
       std::uint32_t group) { Self(data).OnModifiers(depressed, latched, locked, group); },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        Self(data).OnRepeatInfo(rate, delay);
    },
};

// Side buttons and others without a counterpart give no value, and OnPointerButton then drops the
// event.
std::optional<TMouseButton> MouseButtonOf(std::uint32_t button) {
    switch (button) {
    case BTN_LEFT:
        return mbLeft;
    case BTN_RIGHT:
        return mbRight;
    case BTN_MIDDLE:
        return mbMiddle;
    default:
        return std::nullopt;
    }
}

const char* CursorName(TCursor cursor) {
    switch (cursor) {
    case crSizeAll:
        return "fleur";
    case crHandPoint:
        return "hand2";
    default:
        return "left_ptr";
    }
}

// xkb's keycodes are the evdev codes shifted by 8, as X's are.
constexpr std::uint32_t kEvdevToXkb = 8;

} // namespace

// Capabilities may be announced more than once; the null checks keep a second announcement from
// making a second device.
void WaylandPlatform::OnSeatCapabilities(std::uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
        // Without the relative pointer the rest of the input still works, but BeginSystemMove
        // refuses to start.
        if (relativeManager_ != nullptr) {
            relativePointer_ =
                zwp_relative_pointer_manager_v1_get_relative_pointer(relativeManager_, pointer_);
            zwp_relative_pointer_v1_add_listener(relativePointer_, &kRelativeListener, this);
        }
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    }
}

// --- pointer ---------------------------------------------------------------

void WaylandPlatform::OnPointerEnter(std::uint32_t serial, wl_surface* surface, double x,
                                     double y) {
    // The surface and serial must be stored before ApplyCursor, which reads both. The cursor has
    // to be set at each enter, as the protocol leaves its image undefined until then.
    pointerSurface_ = surface;
    pointerSerial_ = serial;
    ApplyCursor();
    // An enter brings a position but no motion event, so it is reported as one; the time is not
    // used.
    OnPointerMotion(0, x, y);
}

void WaylandPlatform::OnPointerLeave(wl_surface* surface) {
    // A leave for a surface that is no longer the current one must not clear its successor.
    if (pointerSurface_ != surface) return;
    pointerSurface_ = nullptr;
    if (WlWindow* w = FindSurface(surface); w != nullptr && !drag_) events_->MouseLeave(w->id);
}

void WaylandPlatform::OnPointerMotion(std::uint32_t, double x, double y) {
    // Recorded even during a drag, so that the first button event after it has a current position.
    pointerX_ = x;
    pointerY_ = y;
    if (drag_) return;
    if (WlDialog* d = FindDialogSurface(pointerSurface_)) {
        // No button and not pressed: the dialog learns only where the pointer is.
        DialogPointer(*d, std::nullopt, false, x, y);
        return;
    }
    if (WlWindow* w = FindSurface(pointerSurface_))
        events_->MouseMove(w->id, Modifiers(),
                           PictureOfSurfacePoint(x, y, w->placement, OutputScale()));
}

void WaylandPlatform::OnPointerButton(std::uint32_t serial, std::uint32_t time, std::uint32_t code,
                                      bool pressed) {
    pointerSerial_ = serial;
    const auto button = MouseButtonOf(code);
    if (!button) return;
    const TShiftState flag = x11::ButtonFlag(*button);
    // Updated before any of the later returns, so that a release during a drag or over a dialog is
    // not left behind as a held button. BeginSystemMove relies on this too.
    buttonsHeld_ = pressed ? (buttonsHeld_ | flag) : (buttonsHeld_ & ~flag);
    // The drag ends at the release, which is its own, as a system's move
    // keeps it from the window.
    if (drag_ && !pressed && *button == mbLeft) {
        EndDrag();
        return;
    }
    // Other buttons pressed during a drag are counted as held but not reported.
    if (drag_) return;
    if (WlDialog* d = FindDialogSurface(pointerSurface_)) {
        // The dialog gets the raw evdev code, not the translated button.
        DialogPointer(*d, code, pressed, pointerX_, pointerY_);
        return;
    }
    WlWindow* w = FindSurface(pointerSurface_);
    if (w == nullptr || !w->inputEnabled) return;
    const TPoint pos = PictureOfSurfacePoint(pointerX_, pointerY_, w->placement, OutputScale());
    if (pressed) {
        TShiftState shift = Modifiers() | flag;
        // Clicks are compared in output coordinates, the window's place plus the position in it,
        // so a window that moved between two clicks does not make them look closer or farther
        // apart.
        if (clicks_.IsDouble(*button, time, {w->place.x + pos.x, w->place.y + pos.y}))
            shift |= ssDouble;
        events_->MouseDown(w->id, *button, shift, pos);
    } else {
        events_->MouseUp(w->id, *button, static_cast<TShiftState>(Modifiers() & ~flag), pos);
    }
}

void WaylandPlatform::OnRelativeMotion(double dx, double dy) {
    if (!drag_) return;
    // Looked up by id at each step, because the window may have been closed in mid-drag; the drag
    // is then dropped.
    WlWindow* w = Find(drag_->window);
    if (w == nullptr) {
        drag_.reset();
        return;
    }
    // Logical travel to device pixels at the output's scale.
    const double factor = static_cast<double>(OutputScale()) / kScaleOne;
    // The travel is summed in fractions and rounded only in DragTo. A step of 0.2 at scale 150 is
    // 0.25 device pixels, nothing when rounded alone, but four of them move the window by 1.
    drag_->dx += dx * factor;
    drag_->dy += dy * factor;
    DragTo(*w);
}

void WaylandPlatform::BeginSystemMove(WindowId window) {
    WlWindow* w = Find(window);
    // A press already released (a quick click) leaves nothing to follow;
    // without relative motion the pointer's travel cannot be told from the
    // window's own (the surface-local place moves with it).
    if (w == nullptr || !(buttonsHeld_ & ssLeft) || relativePointer_ == nullptr) return;
    // The start is the window's place now; DragTo adds the whole travel to it rather than to the
    // last place, so rounding errors do not build up. Setting drag_ first makes ApplyCursor show
    // the move cursor.
    drag_ = OwnDrag{window, w->place};
    ApplyCursor();
}

void WaylandPlatform::DragTo(WlWindow& w) {
    const TPoint place{drag_->start.x + static_cast<int>(std::lround(drag_->dx)),
                       drag_->start.y + static_cast<int>(std::lround(drag_->dy))};
    // Travel too small to reach another device pixel asks the compositor for nothing.
    if (place == w.place) return;
    // The compositor's answer to each step is a place the system chose.
    AskPlace(w, place);
}

// The drag must be cleared before ApplyCursor, which otherwise would choose the move cursor again.
void WaylandPlatform::EndDrag() {
    drag_.reset();
    ApplyCursor();
}

void WaylandPlatform::SetWindowCursor(WindowId window, TCursor cursor) {
    WlWindow* w = Find(window);
    if (w == nullptr || w->cursor == cursor) return;
    w->cursor = cursor;
    // For a window without the pointer the shape is just stored; the next enter applies it.
    if (pointerSurface_ == w->surface.surface) ApplyCursor();
}

void WaylandPlatform::ApplyCursor() {
    if (pointer_ == nullptr || pointerSurface_ == nullptr) return;
    // Cursor themes come in whole sizes: the next one up.
    const int scale = (OutputScale() + kScaleOne - 1) / kScaleOne;
    // The theme is loaded again when the whole scale changes: 120 gives 1, 150 gives 2. With the
    // default size of 24, scale 2 loads images of 48 pixels.
    if (cursorTheme_ == nullptr || cursorThemeScale_ != scale) {
        if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
        const char* size = std::getenv("XCURSOR_SIZE");
        // An unset, unreadable or non-positive size falls back to 24.
        const int base = size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : 24;
        cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), base * scale, shm_);
        cursorThemeScale_ = scale;
    }
    if (cursorTheme_ == nullptr) return;
    TCursor shape = crArrow;
    if (drag_)
        shape = crSizeAll;
    else if (WlWindow* w = FindSurface(pointerSurface_))
        shape = w->cursor;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme_, CursorName(shape));
    // A theme may lack the wanted shape; the plain arrow stands in for it.
    if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr");
    if (cursor == nullptr || cursor->image_count == 0) return;
    // Just the first image is shown, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    if (cursorSurface_ == nullptr) cursorSurface_ = wl_compositor_create_surface(compositor_);
    wl_surface_set_buffer_scale(cursorSurface_, scale);
    wl_surface_attach(cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<int>(image->width),
                             static_cast<int>(image->height));
    wl_surface_commit(cursorSurface_);
    // The hotspot is given in surface coordinates while the image counts buffer pixels: 8 at scale
    // 2 becomes 4.
    wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_,
                          static_cast<int>(image->hotspot_x) / scale,
                          static_cast<int>(image->hotspot_y) / scale);
    Flush();
}

// --- keyboard --------------------------------------------------------------

void WaylandPlatform::OnKeymap(int fd, std::uint32_t size) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so it can be closed at once, also when mmap failed.
    close(fd);
    if (mapped == MAP_FAILED) return;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(xkb_, static_cast<const char*>(mapped),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(mapped, size);
    if (keymap == nullptr) return;
    // The old keymap and state are let go only after the new text has compiled; a keymap that
    // fails leaves the keyboard working as before.
    if (xkbState_ != nullptr) xkb_state_unref(xkbState_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    xkbState_ = xkb_state_new(keymap_);
}

void WaylandPlatform::OnKeyboardEnter(wl_surface* surface) {
    keyboardSurface_ = surface;
    if (WlWindow* w = FindSurface(surface))
        // It has the keyboard now: from here on it takes it only when
        // clicked, and the user's other windows can have it back.
        SetKeyboardInteractivity(*w, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
    // A dialog's surface counts as well, and a program already active is not reported again.
    if (!applicationActive_) {
        applicationActive_ = true;
        events_->ActiveChanged(true);
    }
}

void WaylandPlatform::OnKeyboardLeave() {
    keyboardSurface_ = nullptr;
    // A key's release goes to whoever has the keyboard next, so without this the key would repeat
    // on with no release to end it.
    repeatKey_.reset();
    // Every surface the compositor gives the keyboard to is ours, so one
    // that loses it without another gaining it leaves the program inactive;
    // the next enter, if it is ours, comes in the same batch of events.
    if (applicationActive_) {
        applicationActive_ = false;
        events_->ActiveChanged(false);
    }
}

void WaylandPlatform::SetKeyboardInteractivity(
    WlWindow& w, zwlr_layer_surface_v1_keyboard_interactivity keyboard) {
    // On-demand keyboard focus came with version 4 of the layer shell; below it the surface keeps
    // what it has.
    if (w.surface.layer == nullptr || layerShellVersion_ < 4) return;
    zwlr_layer_surface_v1_set_keyboard_interactivity(w.surface.layer, keyboard);
    // The setting is pending surface state and takes effect with the commit.
    wl_surface_commit(w.surface.surface);
    Flush();
}

void WaylandPlatform::OnModifiers(std::uint32_t depressed, std::uint32_t latched,
                                  std::uint32_t locked, std::uint32_t group) {
    if (xkbState_ != nullptr)
        xkb_state_update_mask(xkbState_, depressed, latched, locked, 0, 0, group);
}

void WaylandPlatform::OnRepeatInfo(int rate, int delay) {
    repeatRate_ = rate;
    repeatDelay_ = delay;
}

// Combines the mouse buttons with Shift, Ctrl and Alt. Before a keymap has arrived there are the
// buttons alone. xkb answers -1 for a modifier the keymap does not know, hence the test for more
// than zero.
TShiftState WaylandPlatform::Modifiers() const {
    TShiftState shift = buttonsHeld_;
    if (xkbState_ == nullptr) return shift;
    auto active = [&](const char* name) {
        return xkb_state_mod_name_is_active(xkbState_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) shift |= ssShift;
    if (active(XKB_MOD_NAME_CTRL)) shift |= ssCtrl;
    if (active(XKB_MOD_NAME_ALT)) shift |= ssAlt;
    return shift;
}

// Finds the key in the layout now active for it, reads its unshifted and shifted keysyms and lets
// the X11 helpers choose and translate. A level without keysyms counts as 0, and without a keymap
// the result is 0.
Word WaylandPlatform::VirtualKeyOf(std::uint32_t key) const {
    if (keymap_ == nullptr) return 0;
    const xkb_keycode_t code = key + kEvdevToXkb;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(xkbState_, code);
    auto level = [&](xkb_level_index_t index) -> unsigned long {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, index, &syms);
        return count > 0 ? syms[0] : 0;
    };
    // Level 0 of the key, as on X11: Shift+Tab is still Tab; the keypad's
    // digits with NumLock on.
    const bool numLock =
        xkb_state_mod_name_is_active(xkbState_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0;
    const bool shift =
        xkb_state_mod_name_is_active(xkbState_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    return x11::VirtualKeyFromKeysym(x11::KeysymOfPress(level(0), level(1), numLock, shift));
}

void WaylandPlatform::OnKey(std::uint32_t key, bool pressed) {
    // The last repeating key pressed takes over: with A held, pressing B repeats B, and releasing
    // A does not stop it. A rate of zero means no repeat.
    if (pressed && keymap_ != nullptr && repeatRate_ > 0 &&
        xkb_keymap_key_repeats(keymap_, key + kEvdevToXkb)) {
        repeatKey_ = key;
        repeatDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(repeatDelay_);
    } else if (!pressed && repeatKey_ == key) {
        repeatKey_.reset();
    }
    if (pressed) {
        SendKeyDown(key);
        return;
    }
    WlWindow* w = FindSurface(keyboardSurface_);
    // Releases go to enabled windows only; none is passed to DialogKey from here.
    if (w != nullptr && w->inputEnabled) events_->KeyUp(w->id, VirtualKeyOf(key), Modifiers());
}

void WaylandPlatform::SendKeyDown(std::uint32_t key) {
    const Word vk = VirtualKeyOf(key);
    // The box has the keyboard while it is up, as a modal box has
    // elsewhere; a key that reaches the disabled window is the box's.
    WlWindow* w = FindSurface(keyboardSurface_);
    WlDialog* d = FindDialogSurface(keyboardSurface_);
    if (d == nullptr && w != nullptr && !w->inputEnabled) d = runningDialog_;
    if (d != nullptr) {
        DialogKey(*d, vk);
        return;
    }
    if (w == nullptr || !w->inputEnabled) return;
    TShiftState shift = Modifiers();
    // The modifiers are the state before this key; a modifier key's own
    // press already counts as held, as on Windows.
    if (vk == VK_SHIFT) shift |= ssShift;
    if (vk == VK_CONTROL) shift |= ssCtrl;
    if (vk == VK_MENU) shift |= ssAlt;
    events_->KeyDown(w->id, vk, shift);
}

// Called once per turn of the event loop, and its true tells the loop that something happened. It
// sends at most one press.
bool WaylandPlatform::FireKeyRepeat() {
    if (!repeatKey_ || std::chrono::steady_clock::now() < repeatDue_) return false;
    // Counting from the last due time keeps the pace even: a rate of 25 gives 40 ms. The max
    // avoids dividing by zero if the rate drops to zero while a key is held.
    repeatDue_ += std::chrono::milliseconds(1000 / std::max(1, repeatRate_));
    // Behind by more than a period (the loop was busy): one repeat, not a
    // burst.
    const auto now = std::chrono::steady_clock::now();
    if (repeatDue_ < now) repeatDue_ = now;
    // The due time is already moved on, so a handler that runs the event loop itself does not find
    // the same repeat due again.
    SendKeyDown(*repeatKey_);
    return true;
}

} // namespace tk::wl
