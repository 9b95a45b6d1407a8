/*
 * Keeps each window as a picture, a mask and an opacity in memory, and shows it as an overlay
 * layer surface placed by margins from the output's top left corner. Invalidate gathers a dirty
 * rectangle, PaintDirtyWindows has it drawn into the picture, and Present copies the whole picture
 * into a shared-memory buffer and commits it with its input region and scale. A move of a shown
 * window goes through AskPlace and ApplyPlace and is answered when a display sync comes back.
 * ShowAndActivate creates the surface, sizes it, commits it bare and waits for the configure
 * before any pixels are attached. Hiding destroys the surface but keeps picture, mask and place
 * for the next show.
 */
#include "wl_dialog.h"

#include "../Geometry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace tk::wl {

namespace {

// The release event: the compositor has finished reading the pixels, so FreeBuffer may hand this
// buffer out again.
const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; },
};

// The entries follow the protocol's order of events, configure and then closed. The size that
// configure suggests is ignored, because a window keeps the size it was made with.
const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t, std::uint32_t) {
        auto& s = *static_cast<LayerSurface*>(data);
        s.platform->OnLayerConfigure(s, serial);
    },
    [](void* data, zwlr_layer_surface_v1*) {
        auto& s = *static_cast<LayerSurface*>(data);
        s.platform->OnLayerClosed(s);
    },
};

// The protocol gives the scale in 120ths, so 120 is 100 % and 180 is 150 %.
const wp_fractional_scale_v1_listener kFractionalListener = {
    [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        auto& s = *static_cast<LayerSurface*>(data);
        s.platform->OnPreferredScale(static_cast<Scale120>(scale));
    },
};

// Travels with one wl_display_sync and is deleted by its listener. It holds the window's id, not a
// pointer, so that an answer arriving after DisposeWindow simply finds no window.
struct SyncData {
    WaylandPlatform* platform;
    WindowId window;
};

const wl_callback_listener kSyncListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
        auto* sync = static_cast<SyncData*>(data);
        sync->platform->OnSyncDone(sync->window);
        delete sync;
        wl_callback_destroy(callback);
    },
};

// Straight colour and an alpha to premultiplied ARGB, as wl_shm's ARGB8888
// is.
std::uint32_t Premultiplied(TColor color, std::uint8_t alpha) {
    // Rounds to nearest: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100. At alpha 255
    // the channel is unchanged, and it never comes out above alpha, as premultiplied pixels
    // require.
    auto channel = [&](int shift) {
        return (((color >> shift) & 0xFF) * alpha + 127) / 255 << shift;
    };
    return (static_cast<std::uint32_t>(alpha) << 24) | channel(16) | channel(8) | channel(0);
}

} // namespace

// Maps one anonymous file for this process and shares it with the compositor through a pool of
// exactly one buffer. At 4 bytes a pixel, 534 by 64 gives a stride of 2136 and 136704 bytes. An
// empty size ends in the exception, since mmap refuses a length of zero.
ShmBuffer::ShmBuffer(wl_shm* shm, TSize s) : size(s) {
    const int stride = size.cx * 4;
    bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.cy);
    const int fd = memfd_create("ulmekruler-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0)
        throw std::runtime_error("no shared memory for a window's pixels");
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        // The destructor does not run when a constructor throws, so the descriptor is closed by
        // hand here.
        close(fd);
        throw std::runtime_error("no shared memory for a window's pixels");
    }
    pixels = static_cast<std::uint32_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    buffer = wl_shm_pool_create_buffer(pool, 0, size.cx, size.cy, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlives the descriptor, so neither
    // the pool nor the fd is needed from here on.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &kBufferListener, this);
}

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer);
    munmap(pixels, bytes);
}

// Returns an idle buffer of the wanted size, or adds one when all of that size are still being
// read. Busy buffers of an old size survive the sweep and go in a later call, once released. The
// caller must set busy itself, as Present does.
ShmBuffer& LayerSurface::FreeBuffer(wl_shm* shm, TSize size) {
    // Buffers of another size (the scale changed) are of no more use.
    std::erase_if(buffers, [&](const auto& b) { return !b->busy && b->size != size; });
    for (auto& b : buffers)
        if (!b->busy && b->size == size) return *b;
    buffers.push_back(std::make_unique<ShmBuffer>(shm, size));
    return *buffers.back();
}

// Sets up the surface and its role but commits nothing; AwaitConfigure does that. The listeners
// keep the address of s, so s must stay where it is for as long as the layer exists.
void WaylandPlatform::CreateLayer(LayerSurface& s, const char* nameSpace,
                                  zwlr_layer_surface_v1_keyboard_interactivity keyboard) {
    s.platform = this;
    s.configured = false;
    s.surface = wl_compositor_create_surface(compositor_);
    s.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, s.surface,
                                                    output_ != nullptr ? output_->output : nullptr,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, nameSpace);
    zwlr_layer_surface_v1_add_listener(s.layer, &kLayerListener, &s);
    // Anchored to the top and left edges, the surface takes its position from the top and left
    // margins alone.
    zwlr_layer_surface_v1_set_anchor(s.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Placed from the output's corner, whatever panels reserve.
    zwlr_layer_surface_v1_set_exclusive_zone(s.layer, -1);
    // Before version 4 there is no keyboard on demand; exclusive would keep
    // it from every other window, so none.
    if (layerShellVersion_ < 4 &&
        keyboard == ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND)
        keyboard = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    zwlr_layer_surface_v1_set_keyboard_interactivity(s.layer, keyboard);
    // Both protocols or neither: a fractional scale is of use only if a viewport can map the
    // buffer to its logical size. Without them SetBufferScale falls back to whole scales.
    if (viewporter_ != nullptr && fractionalManager_ != nullptr) {
        s.viewport = wp_viewporter_get_viewport(viewporter_, s.surface);
        s.fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(fractionalManager_, s.surface);
        wp_fractional_scale_v1_add_listener(s.fractional, &kFractionalListener, &s);
    }
}

// Sets pending state that takes effect with the next commit. With a viewport, the destination does
// the scaling: at 150 %, a buffer 150 pixels wide is shown 100 logical units wide.
void WaylandPlatform::SetBufferScale(LayerSurface& s, TSize logical) {
    if (s.viewport != nullptr) {
        wl_surface_set_buffer_scale(s.surface, 1);
        wp_viewport_set_destination(s.viewport, logical.cx, logical.cy);
    } else {
        wl_surface_set_buffer_scale(s.surface, OutputScale() / kScaleOne);
    }
}

// One scale serves all windows, while each surface with a fractional object reports it, so repeats
// are dropped here to spare a redraw of everything.
void WaylandPlatform::OnPreferredScale(Scale120 scale) {
    if (scale <= 0 || scale == preferredScale_) return;
    preferredScale_ = scale;
    PlaceAgainAtScale();
}

// Takes the objects down in the order they depend on each other: the extensions and the layer role
// before the wl_surface they belong to. The null checks let it run on a window that was never
// shown or is already hidden.
void WaylandPlatform::DestroyLayer(LayerSurface& s) {
    if (s.fractional != nullptr) wp_fractional_scale_v1_destroy(s.fractional);
    if (s.viewport != nullptr) wp_viewport_destroy(s.viewport);
    s.fractional = nullptr;
    s.viewport = nullptr;
    if (s.layer != nullptr) zwlr_layer_surface_v1_destroy(s.layer);
    if (s.surface != nullptr) wl_surface_destroy(s.surface);
    s.layer = nullptr;
    s.surface = nullptr;
    s.configured = false;
    s.buffers.clear();
    Flush();
}

void WaylandPlatform::AwaitConfigure(LayerSurface& s) {
    // Only the surface's own events are read meanwhile, on a queue of its
    // own: input and the rest wait for the loop, so that nothing is
    // reported from inside a call of the toolkit's.
    wl_event_queue* queue = wl_display_create_queue(display_);
    // The queue is set before the commit that provokes the configure; otherwise the event could
    // land on the default queue and the loop below would wait for it in vain.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.layer), queue);
    // This first commit carries no buffer: layer shell demands one like it, and answers with the
    // configure.
    wl_surface_commit(s.surface);
    while (!s.configured && s.layer != nullptr)
        if (wl_display_dispatch_queue(display_, queue) < 0) ConnectionLost();
    // Back to the default queue before this one is destroyed, so that later configure and closed
    // events reach the main loop.
    if (s.layer != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.layer), nullptr);
    wl_event_queue_destroy(queue);
}

// The acknowledgement has to precede the commit that answers the configure. Setting configured
// ends the wait in AwaitConfigure and lets Present attach buffers.
void WaylandPlatform::OnLayerConfigure(LayerSurface& s, std::uint32_t serial) {
    zwlr_layer_surface_v1_ack_configure(s.layer, serial);
    s.configured = true;
}

// The owner is found by the address of its surface. A layer surface that belongs to none of
// windows_ is ignored here.
void WaylandPlatform::OnLayerClosed(LayerSurface& s) {
    // The compositor takes the surface away (its output went, or the
    // session ends): for the ruler the system's close, as on X11.
    for (auto& [id, w] : windows_)
        if (&w->surface == &s) {
            closeRequested_ = true;
            events_->CloseRequest(id);
            return;
        }
}

WlWindow* WaylandPlatform::Find(WindowId window) {
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.get();
}

// Hidden windows hold a null surface, so without the null check a null argument would match the
// first of them.
WlWindow* WaylandPlatform::FindSurface(wl_surface* surface) {
    for (auto& [id, w] : windows_)
        if (w->surface.surface == surface && surface != nullptr) return w.get();
    return nullptr;
}

// Makes no Wayland object yet. The mask starts solid and the whole picture dirty, so the first
// show paints everything even if nobody has called Invalidate.
WindowId WaylandPlatform::NewWindow(const WindowSpec& request) {
    auto w = std::make_unique<WlWindow>();
    w->id = static_cast<WindowId>(nextWindowId_++);
    w->size = request.Size;
    w->place = request.Position;
    w->answers = Placement("window", request.Position);
    w->picture = {request.Size.cx, request.Size.cy,
                  std::vector<TColor>(static_cast<std::size_t>(request.Size.cx) * request.Size.cy)};
    w->mask = {
        request.Size.cx, request.Size.cy,
        std::vector<std::uint8_t>(static_cast<std::size_t>(request.Size.cx) * request.Size.cy, 1)};
    w->dirty = TRect{0, 0, request.Size.cx, request.Size.cy};
    const WindowId id = w->id;
    windows_[id] = std::move(w);
    return id;
}

void WaylandPlatform::DisposeWindow(WindowId window) {
    WlWindow* w = Find(window);
    if (w == nullptr) return;
    // The references to the window are dropped before DestroyLayer, which sets the surface pointer
    // they are compared with to null.
    if (drag_ && drag_->window == window) drag_.reset();
    if (pointerSurface_ == w->surface.surface) pointerSurface_ = nullptr;
    if (keyboardSurface_ == w->surface.surface) keyboardSurface_ = nullptr;
    DestroyLayer(w->surface);
    windows_.erase(window);
}

void WaylandPlatform::SetColorKey(WindowId window, TColor, const KeyMask& mask) {
    // The compositor keys no colour: the key's pixels are alpha 0 and out
    // of the input region, both sent with the next picture.
    WlWindow* w = Find(window);
    // FillBuffer indexes the mask with the picture's coordinates, so a mask of another size is
    // refused.
    if (w == nullptr || mask.Width != w->size.cx || mask.Height != w->size.cy) return;
    w->mask = mask;
    // A dirty window is left to PaintDirtyWindows, which will present the new mask together with
    // the new picture.
    if (w->shown && !w->dirty) Present(*w);
}

// The picture holds colours without alpha and FillBuffer applies the opacity, so a change needs a
// new buffer but no repaint by the toolkit.
void WaylandPlatform::SetOpacity(WindowId window, std::uint8_t opacity) {
    WlWindow* w = Find(window);
    if (w == nullptr || w->opacity == opacity) return;
    w->opacity = opacity;
    if (w->shown) Present(*w);
}

void WaylandPlatform::MoveWindowTo(WindowId window, TPoint topLeft) {
    WlWindow* w = Find(window);
    if (w == nullptr) return;
    w->place = topLeft;
    if (!w->shown) {
        // Nothing to ask the compositor yet: the place is where it will show.
        w->answers = Placement("window", topLeft);
        w->placesToReport.push_back(topLeft);
        return;
    }
    AskPlace(*w, topLeft);
}

// The place is queued before ApplyPlace sends the sync that will answer it. Syncs come back in the
// order they were sent, so the front of movesInFlight is the move being answered.
void WaylandPlatform::AskPlace(WlWindow& w, TPoint place) {
    w.place = place;
    if (const auto answered = w.answers.Asked(place).report) w.placesToReport.push_back(*answered);
    w.movesInFlight.push_back(place);
    ApplyPlace(w);
}

// Only queues the result; OnSyncDone or ReportTakenPlaces delivers it to the toolkit.
void WaylandPlatform::AnswerPlace(WlWindow& w, TPoint place) {
    if (const auto settled = w.answers.Notified(place, false).report)
        w.placesToReport.push_back(*settled);
}

void WaylandPlatform::ApplyPlace(WlWindow& w) {
    const SurfacePlacement before = w.placement;
    w.placement = PlaceInDevicePixels(w.place, w.size, OutputScale());
    // Margins and size go out only when they change, but a surface not yet configured is new and
    // knows no margins, so it gets them regardless.
    if (w.placement.margin != before.margin || !w.surface.configured)
        zwlr_layer_surface_v1_set_margin(w.surface.layer, w.placement.margin.y, 0, 0,
                                         w.placement.margin.x);
    if (w.placement.logicalSize != before.logicalSize)
        zwlr_layer_surface_v1_set_size(w.surface.layer,
                                       static_cast<std::uint32_t>(w.placement.logicalSize.cx),
                                       static_cast<std::uint32_t>(w.placement.logicalSize.cy));
    // On the first show the surface is not configured yet, so nothing is drawn and no sync is
    // sent; ShowAndActivate presents after the wait.
    if (w.surface.configured) {
        Present(w);
        // The compositor has applied the commit when it answers this.
        wl_callback* sync = wl_display_sync(display_);
        wl_callback_add_listener(sync, &kSyncListener, new SyncData{this, w.id});
        Flush();
    }
}

void WaylandPlatform::PlaceAgainAtScale() {
    // The same device pixels at the new scale: new margins, offset and
    // buffer, no new place to report.
    for (auto& [id, w] : windows_) {
        // Hidden windows are skipped because ShowAndActivate works out their placement anew at the
        // scale then in force.
        if (!w->shown) continue;
        w->placement = PlaceInDevicePixels(w->place, w->size, OutputScale());
        zwlr_layer_surface_v1_set_margin(w->surface.layer, w->placement.margin.y, 0, 0,
                                         w->placement.margin.x);
        zwlr_layer_surface_v1_set_size(w->surface.layer,
                                       static_cast<std::uint32_t>(w->placement.logicalSize.cx),
                                       static_cast<std::uint32_t>(w->placement.logicalSize.cy));
        Present(*w);
    }
}

void WaylandPlatform::OnSyncDone(WindowId window) {
    WlWindow* w = Find(window);
    // The queue may be empty because HideWindow has already answered the moves.
    if (w == nullptr || w->movesInFlight.empty()) return;
    const TPoint place = w->movesInFlight.front();
    w->movesInFlight.pop_front();
    AnswerPlace(*w, place);
    // The list is taken out first, so places queued by a handler during this loop go into a fresh
    // list.
    for (TPoint settled : std::exchange(w->placesToReport, {}))
        events_->WindowPlaced(w->id, settled);
}

void WaylandPlatform::ShowAndActivate(WindowId window) {
    WlWindow* w = Find(window);
    if (w == nullptr) return;
    if (w->shown) {
        ActivateWindow(window);
        return;
    }
    // Exclusive until the keyboard first comes, so that the ruler has it at
    // start; on demand from then on (OnKeyboardEnter).
    CreateLayer(w->surface, "ulmekruler", ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // A cleared placement makes ApplyPlace see a changed size and send it. With the values from an
    // earlier show kept, the new surface would never be told its size.
    w->placement = {};
    ApplyPlace(*w);
    AwaitConfigure(w->surface);
    // Set before painting, since PaintDirtyWindows presents only shown windows.
    w->shown = true;
    if (w->dirty) {
        bool reported = false;
        PaintDirtyWindows(reported);
    } else {
        Present(*w);
    }
}

void WaylandPlatform::HideWindow(WindowId window) {
    WlWindow* w = Find(window);
    if (w == nullptr || !w->shown) return;
    w->shown = false;
    if (pointerSurface_ == w->surface.surface) pointerSurface_ = nullptr;
    if (keyboardSurface_ == w->surface.surface) keyboardSurface_ = nullptr;
    DestroyLayer(w->surface);
    // Moves asked of the surface that is gone are answered as they stand.
    for (TPoint place : std::exchange(w->movesInFlight, {}))
        AnswerPlace(*w, place);
}

void WaylandPlatform::ActivateWindow(WindowId window) {
    // A layer surface cannot take the keyboard from the user's window
    // unasked; it gets it when clicked.
    (void)window;
}

void WaylandPlatform::EnableInput(WindowId window, bool enabled) {
    if (WlWindow* w = Find(window)) w->inputEnabled = enabled;
}

// Clips to the window and merges into one pending rectangle; nothing is drawn until
// PaintDirtyWindows. In a window of 534 by 64, {500, 50, 100, 100} becomes {500, 50, 34, 14}.
void WaylandPlatform::Invalidate(WindowId window, TRect rect) {
    WlWindow* w = Find(window);
    if (w == nullptr) return;
    rect = rect.Intersect({0, 0, w->size.cx, w->size.cy});
    if (rect.Empty()) return;
    w->dirty = w->dirty ? w->dirty->Union(rect) : rect;
}

namespace {

// Draws into the window's own picture, clipped to the rectangle painted.
class PictureCanvas final : public Canvas {
  public:
    PictureCanvas(Fonts& fonts, TBitmap& picture, TRect clip)
        : fonts_(fonts), picture_(picture), clip_(clip) {}

    // Overwrites without blending. Source coordinates count from the bitmap's own corner, so a
    // bitmap at x = -4 clipped at 0 starts with its column 4.
    void DrawBitmap(const TBitmap& bitmap, TPoint at) override {
        const TRect area = clip_.Intersect({at.x, at.y, bitmap.Width, bitmap.Height});
        for (int y = area.top; y < area.Bottom(); ++y)
            for (int x = area.left; x < area.Right(); ++x)
                picture_.Pixels[static_cast<std::size_t>(y) * picture_.Width + x] =
                    bitmap.At(x - at.x, y - at.y);
    }

    void DrawLabelText(const TFont& font, TPoint at, std::string_view text) override {
        if (text.empty()) return;
        fonts_.Draw(fonts_.Get(font), picture_, clip_, font.Color, at, text);
    }

  private:
    Fonts& fonts_;
    TBitmap& picture_;
    TRect clip_;
};

} // namespace

void WaylandPlatform::PaintDirtyWindows(bool& reported) {
    for (auto& [id, window] : windows_) {
        WlWindow& w = *window;
        if (!w.dirty) continue;
        const TRect dirty = *w.dirty;
        // Reset before Paint, so that an Invalidate from inside the handler is kept for the next
        // pass. Hidden windows are painted too, which keeps their picture current.
        w.dirty.reset();
        PictureCanvas canvas(fonts_, w.picture, dirty);
        events_->Paint(w.id, dirty, canvas);
        reported = true;
        if (w.shown) Present(w);
    }
}

void WaylandPlatform::ReportTakenPlaces(bool& reported) {
    for (auto& [id, w] : windows_)
        for (TPoint place : std::exchange(w->placesToReport, {})) {
            events_->WindowPlaced(id, place);
            reported = true;
        }
}

// Copies the whole picture, shifted by the placement's offset: with offset (1, 2), pixel (0, 0)
// lands in row 2, column 1. The buffer is cleared first because a reused one holds an older frame
// and masked pixels are not written. Both loops stop at the buffer's edge.
void WaylandPlatform::FillBuffer(const WlWindow& w, ShmBuffer& buffer) const {
    buffer.Clear();
    const TPoint offset = w.placement.offset;
    for (int y = 0; y < w.size.cy && y + offset.y < buffer.size.cy; ++y) {
        std::uint32_t* row =
            buffer.pixels + static_cast<std::size_t>(y + offset.y) * buffer.size.cx;
        for (int x = 0; x < w.size.cx && x + offset.x < buffer.size.cx; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w.size.cx + x;
            // The key stays clear: alpha 0, nothing of it on the screen.
            if (w.mask.Solid[i]) row[x + offset.x] = Premultiplied(w.picture.Pixels[i], w.opacity);
        }
    }
}

void WaylandPlatform::SetInputRegion(WlWindow& w) {
    wl_region* region = wl_compositor_create_region(compositor_);
    // Also while a box disables the window: a click on it is the box's
    // business, never the window's beneath.
    for (const TRect& r : InputRectangles(w.mask, w.placement, OutputScale()))
        wl_region_add(region, r.left, r.top, r.width, r.height);
    wl_surface_set_input_region(w.surface.surface, region);
    // The surface has taken a copy of the region, so the object can go at once.
    wl_region_destroy(region);
}

void WaylandPlatform::Present(WlWindow& w) {
    // Attaching a buffer before the first configure is a protocol error, which would end the
    // connection.
    if (!w.surface.configured) return;
    ShmBuffer& buffer = w.surface.FreeBuffer(shm_, w.placement.bufferSize);
    FillBuffer(w, buffer);
    SetInputRegion(w);
    SetBufferScale(w.surface, w.placement.logicalSize);
    wl_surface_attach(w.surface.surface, buffer.buffer, 0, 0);
    // The full buffer is damaged because FillBuffer rewrote all of it, whatever part was dirty.
    wl_surface_damage_buffer(w.surface.surface, 0, 0, buffer.size.cx, buffer.size.cy);
    buffer.busy = true;
    // Region, scale, buffer and any margins or size set earlier take effect together here, so no
    // half-changed state is shown.
    wl_surface_commit(w.surface.surface);
    Flush();
}

} // namespace tk::wl
