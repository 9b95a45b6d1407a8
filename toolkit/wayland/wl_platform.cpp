/*
 * Binds the compositor's globals, keeps the list of outputs and the one in use, and releases it
 * all at the end; it also chooses between Wayland and X11 at startup. The constructor adds the
 * registry listener, whose OnGlobal binds each known interface and adds the seat and output
 * listeners that bring in modes, scales and devices. CreateSessionPlatform needs that finished
 * before it asks whether the platform is usable, so the constructor waits for the answers. A lost
 * connection ends the process instead of being reported to callers.
 */
#include "wl_dialog.h"

#include "wl_choice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tk::wl {

namespace {

// Versions we speak: wl_compositor 4 damages in buffer pixels, wl_output 2
// tells the scale, the layer shell 4 gives the keyboard on demand.
constexpr std::uint32_t kCompositorVersion = 4;
// Key repeat settings come with seat version 4 and later; an older seat never calls OnRepeatInfo.
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kOutputVersion = 2;
constexpr std::uint32_t kLayerShellVersion = 4;

WaylandPlatform& Self(void* data) {
    return *static_cast<WaylandPlatform*>(data);
}

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t version) { Self(data).OnGlobal(registry, name, interface, version); },
    [](void* data, wl_registry*, std::uint32_t name) { Self(data).OnGlobalRemove(name); },
};

// An output may list several modes, and just the current one is taken. Name and description belong
// to later versions than the one bound here, but their entries are filled.
const wl_output_listener kOutputListener = {
    [](void*, wl_output*, int, int, int, int, int, const char*, const char*, int) {},
    [](void* data, wl_output* output, std::uint32_t flags, int width, int height, int) {
        if (flags & WL_OUTPUT_MODE_CURRENT) Self(data).OnOutputMode(output, width, height);
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output* output, int scale) { Self(data).OnOutputScale(output, scale); },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, std::uint32_t caps) { Self(data).OnSeatCapabilities(caps); },
    [](void*, wl_seat*, const char*) {},
};

} // namespace

// Takes over the connection: the destructor disconnects it.
WaylandPlatform::WaylandPlatform(wl_display* display) : display_(display) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals, then what they tell at once (the outputs' modes and
    // scales, the seat's devices).
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

WaylandPlatform::~WaylandPlatform() {
    dialogs_.clear();
    // Begins anew each time because DisposeWindow has to take the window out of the map; if it did
    // not, this loop would never end.
    while (!windows_.empty())
        DisposeWindow(windows_.begin()->first);
    DestroyLayer(tooltip_);
    if (cursorSurface_ != nullptr) wl_surface_destroy(cursorSurface_);
    if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
    // Objects go before the managers and globals they came from, and the connection goes last,
    // since destroying a proxy may still send a request through it.
    if (relativePointer_ != nullptr) zwp_relative_pointer_v1_destroy(relativePointer_);
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    if (xkbState_ != nullptr) xkb_state_unref(xkbState_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    if (xkb_ != nullptr) xkb_context_unref(xkb_);
    if (relativeManager_ != nullptr) zwp_relative_pointer_manager_v1_destroy(relativeManager_);
    if (fractionalManager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalManager_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    for (auto& output : outputs_)
        wl_output_destroy(output->output);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandPlatform::OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
    // Asking for a higher version than offered is a protocol error, which ends the connection, so
    // the lower of the two is bound. An offered compositor version 6 is bound as 4.
    auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
        return wl_registry_bind(registry, name, type, std::min(version, wanted));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositor_ =
            static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
        seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion));
        wl_seat_add_listener(seat_, &kSeatListener, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        // A removal is announced by this number alone, so it is kept to find the output again.
        output->name = name;
        output->output = static_cast<wl_output*>(bind(&wl_output_interface, kOutputVersion));
        wl_output_add_listener(output->output, &kOutputListener, this);
        // Held by pointer, so that output_ stays valid when the vector grows and moves its
        // elements.
        outputs_.push_back(std::move(output));
        // The first output announced becomes the one in use.
        if (output_ == nullptr) output_ = outputs_.back().get();
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        // Stored as the version in effect, which SetKeyboardInteractivity checks before it asks
        // for focus on demand.
        layerShellVersion_ = std::min(version, kLayerShellVersion);
        layerShell_ = static_cast<zwlr_layer_shell_v1*>(
            bind(&zwlr_layer_shell_v1_interface, kLayerShellVersion));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        fractionalManager_ = static_cast<wp_fractional_scale_manager_v1*>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0) {
        relativeManager_ = static_cast<zwp_relative_pointer_manager_v1*>(
            bind(&zwp_relative_pointer_manager_v1_interface, 1));
    }
}

void WaylandPlatform::OnGlobalRemove(std::uint32_t name) {
    // Only an output can go while we run; the windows stay on the one they
    // were put on, which the compositor moves them off itself.
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it)
        if ((*it)->name == name) {
            // Cleared before the erase frees the output, or output_ would dangle. Then the first
            // one left takes over, or none.
            if (output_ == it->get()) output_ = nullptr;
            wl_output_destroy((*it)->output);
            outputs_.erase(it);
            if (output_ == nullptr && !outputs_.empty()) output_ = outputs_.front().get();
            return;
        }
}

void WaylandPlatform::OnOutputMode(wl_output* output, int width, int height) {
    for (auto& o : outputs_)
        if (o->output == output) o->mode = {width, height};
}

void WaylandPlatform::OnOutputScale(wl_output* output, int scale) {
    // A scale below 1 is taken as 1, and an unchanged one is skipped, so the windows are not
    // placed again for nothing.
    for (auto& o : outputs_)
        if (o->output == output && o->scale != std::max(1, scale)) {
            o->scale = std::max(1, scale);
            // Windows follow the scale of the output in use; the others just remember theirs.
            if (o.get() == output_) PlaceAgainAtScale();
        }
}

void WaylandPlatform::Attach(PlatformEvents& events) {
    events_.Bind(events);
}

TSize WaylandPlatform::VirtualScreenSize() const {
    // Device pixels of the output the windows go on.
    return output_ != nullptr ? output_->mode : TSize{};
}

void WaylandPlatform::Flush() {
    // EAGAIN means that the socket is full: the requests stay queued for a later flush, so it is
    // no failure.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) ConnectionLost();
}

void WaylandPlatform::ConnectionLost() const {
    // As Xlib's own handler ends an X11 program whose server has gone.
    std::fprintf(stderr, "ulmekruler: the connection to the Wayland compositor was lost\n");
    // Callers carry on without a check after calling this, so it must not return.
    std::exit(1);
}

} // namespace tk::wl

namespace tk {

// The match is exact and in lower case. An unknown value counts as unset and leaves the choice
// automatic.
std::optional<Backend> ForcedBackend(const char* value) {
    if (value == nullptr) return std::nullopt;
    if (std::strcmp(value, "x11") == 0) return Backend::X11;
    if (std::strcmp(value, "wayland") == 0) return Backend::Wayland;
    return std::nullopt;
}

Backend SessionBackend(std::optional<Backend> forced, bool waylandDisplaySet,
                       bool layerShellOffered) {
    // A forced backend wins even where it cannot run; CreateSessionPlatform turns that case into
    // an error.
    if (forced) return *forced;
    return waylandDisplaySet && layerShellOffered ? Backend::Wayland : Backend::X11;
}

// Tries Wayland when it is forced or the session names a display, and falls back to X11 quietly
// unless Wayland was forced, when failure throws instead.
std::unique_ptr<Platform> CreateSessionPlatform() {
    const auto forced = ForcedBackend(std::getenv("ULMEK_BACKEND"));
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset.
    const bool waylandSet = waylandDisplay != nullptr && *waylandDisplay != '\0';
    // Decided before any connection is made, so a forced X11 never touches the compositor.
    if (forced == Backend::X11 || (!forced && !waylandSet)) return CreateNativePlatform();
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        if (forced == Backend::Wayland)
            throw std::runtime_error("cannot connect to the Wayland compositor (is "
                                     "WAYLAND_DISPLAY set and the compositor running?)");
        return CreateNativePlatform();
    }
    // The platform owns the connection from here on, so the fallback and the throw below both
    // close it through the destructor.
    auto platform = std::make_unique<wl::WaylandPlatform>(display);
    if (SessionBackend(forced, waylandSet, platform->Usable()) == Backend::X11)
        return CreateNativePlatform();
    // Reached without a layer shell only when Wayland was forced, as SessionBackend would
    // otherwise have chosen X11.
    if (!platform->Usable())
        throw std::runtime_error("the Wayland compositor offers no layer shell "
                                 "(zwlr_layer_shell_v1), which the ruler needs");
    return platform;
}

} // namespace tk
