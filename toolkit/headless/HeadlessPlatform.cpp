/*
 * Simulates a window system in memory: windows are pixel buffers, time moves on request, and
 * waiting for events runs the next scripted step. HeadlessPlatform takes the toolkit's requests,
 * changes the state kept in Desktop and records many of them as calls that can be looked up later.
 * Desktop's input methods go the other way and report to the attached PlatformEvents. Most of them
 * end in Flush, which delivers queued window placements and then paints dirty areas. Desktop works
 * in system coordinates; conversion from and to the primary screen's coordinates happens where
 * requests come in and placements go out.
 */
#include "HeadlessPlatform.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace tk::headless {
namespace {

constexpr Word kReturn = 0x0D;
constexpr Word kEscape = 0x1B;

// Indexed by the enumerator's value, so the names must stay in the order of Op's enumerators.
const char* NameOf(Op op) {
    static const char* const kNames[] = {
        "SetApplicationTitle", "SetApplicationIcon", "ShowApplicationWindow",
        "NewWindow",           "DisposeWindow",      "SetColorKey",
        "SetOpacity",          "SetTopmost",         "MoveWindowTo",
        "ShowAndActivate",     "HideWindow",         "ActivateWindow",
        "EnableInput",         "SetMouseCapture",    "ReleaseMouseCapture",
        "BeginSystemMove",     "StartTimer",         "NewDialog",
        "RunDialog",           "MoveDialog",         "DisposeDialog"};
    return kNames[static_cast<int>(op)];
}

// Mixes the three channels separately; adding 127 before the division rounds to nearest. White
// over black at alpha 128 gives (255 * 128 + 127) / 255 = 128, so 0x808080. Alpha must not exceed
// 255, or 255 - alpha wraps.
TColor Blend(TColor top, TColor bottom, unsigned alpha) {
    TColor out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned t = (top >> shift) & 0xFF;
        const unsigned b = (bottom >> shift) & 0xFF;
        out |= static_cast<TColor>((t * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// Draws into a window's pixels, clipped to the rectangle being painted.
class BufferCanvas final : public Canvas {
  public:
    // Keeps a reference to the target, so a canvas is good only for the paint call it was made
    // for.
    BufferCanvas(TBitmap& target, TRect clip, int facesWider)
        : target_(target), clip_(clip), facesWider_(facesWider) {}

    void DrawBitmap(const TBitmap& bitmap, TPoint at) override {
        // Clipping first keeps both indexes valid: x - at.x and y - at.y stay inside the bitmap
        // even when it is placed at a negative position.
        const TRect area = TRect{at.x, at.y, bitmap.Width, bitmap.Height}.Intersect(clip_);
        for (int y = area.top; y < area.Bottom(); ++y)
            for (int x = area.left; x < area.Right(); ++x)
                Put(x, y, bitmap.At(x - at.x, y - at.y));
    }

    void DrawLabelText(const TFont& font, TPoint at, std::string_view text) override {
        // A glyph is a solid box inside its cell; spaces stay empty.
        const TSize cell = StandInCell(font, facesWider_);
        // Goes byte by byte, as TextExtent counts, so drawn text fills the width that was measured
        // for it.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            // For a 7 by 13 cell the box starts 1 right and 2 down and is 5 by 9, which leaves a
            // gap to its neighbours.
            const TRect glyph = TRect{at.x + static_cast<int>(i) * cell.cx + 1, at.y + cell.cy / 5,
                                      cell.cx - 2, cell.cy - cell.cy / 5 - 2}
                                    .Intersect(clip_);
            for (int y = glyph.top; y < glyph.Bottom(); ++y)
                for (int x = glyph.left; x < glyph.Right(); ++x)
                    Put(x, y, font.Color);
        }
    }

  private:
    // The clip comes from the window's dirty area, not from the buffer, so the bounds are checked
    // again before writing.
    void Put(int x, int y, TColor colour) {
        if (x < 0 || y < 0 || x >= target_.Width || y >= target_.Height) return;
        target_.Pixels[static_cast<std::size_t>(y) * target_.Width + x] = colour;
    }

    TBitmap& target_;
    TRect clip_;
    int facesWider_;
};

} // namespace

TSize StandInCell(const TFont& font, int widerBy) {
    const int charHeight = std::abs(font.Height);
    return {static_cast<int>(std::lround(charHeight * 0.6)) + (font.Bold ? 1 : 0) + widerBy,
            static_cast<int>(std::lround(charHeight * 1.2))};
}

// Takes client coordinates. A window without a shape is solid everywhere, so callers check the
// window's rectangle themselves.
bool Window::Solid(TPoint client) const {
    if (!shape) return true;
    // Outside the mask is outside the shape.
    if (client.x < 0 || client.y < 0 || client.x >= shape->Width || client.y >= shape->Height)
        return false;
    return shape->Solid[static_cast<std::size_t>(client.y) * shape->Width + client.x];
}

// --- Desktop -----------------------------------------------------------------

Desktop::Desktop(TRect virtualScreen) : virtualScreen_(virtualScreen) {}

// With the primary screen's origin at (100, 0), the toolkit's (5, 5) is (105, 5) here; ToPrimary
// is the inverse.
TPoint Desktop::FromPrimary(TPoint p) const {
    const TPoint origin = PrimaryOrigin();
    return {p.x + origin.x, p.y + origin.y};
}

TPoint Desktop::ToPrimary(TPoint system) const {
    const TPoint origin = PrimaryOrigin();
    return {system.x - origin.x, system.y - origin.y};
}

// The key is written in hex and the stream set back to decimal, so whatever is printed next is not
// affected.
void PrintTo(const Call& call, std::ostream* os) {
    *os << NameOf(call.op) << "(window " << static_cast<unsigned>(call.window);
    if (!call.text.empty()) *os << ", \"" << call.text << '"';
    *os << ", " << call.point.x << "," << call.point.y << ", value " << call.value << ", key "
        << std::hex << call.key << std::dec << ")";
}

// Position of the first matching call, or -1. Comparing two positions tells which request came
// first.
int Desktop::CallIndex(Op op) const {
    const auto found =
        std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; });
    return found == calls_.end() ? -1 : static_cast<int>(found - calls_.begin());
}

// Matches the whole call, arguments included, where the overload above looks at the operation
// alone.
int Desktop::CallIndex(const Call& call) const {
    const auto found = std::find(calls_.begin(), calls_.end(), call);
    return found == calls_.end() ? -1 : static_cast<int>(found - calls_.begin());
}

int Desktop::CallCount(Op op) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; }));
}

int Desktop::CallCount(const Call& call) const {
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

// Windows are held by pointer, so the result stays valid while others are added, until this one is
// disposed of.
Window* Desktop::FindWindow(WindowId id) {
    for (auto& window : windows_)
        if (window->id == id) return window.get();
    return nullptr;
}

// For ids that must exist: an unknown one is a mistake in the caller and throws, where FindWindow
// returns null.
Window& Desktop::Get(WindowId id) {
    Window* window = FindWindow(id);
    if (window == nullptr) throw std::logic_error("headless: no such window");
    return *window;
}

// The first window in creation order that is not foreign, whatever its place in the stack.
Window* Desktop::MainWindow() {
    for (auto& window : windows_)
        if (!window->foreign) return window.get();
    return nullptr;
}

// Runs from bottom to top. With stacking A, B, C and A topmost, the first pass yields B, C and the
// second adds A.
std::vector<WindowId> Desktop::StackingOrder() const {
    // The topmost band lies above every other window.
    std::vector<WindowId> order;
    for (const bool band : {false, true})
        for (WindowId id : stacking_)
            for (const auto& window : windows_)
                if (window->id == id && window->topmost == band) order.push_back(id);
    return order;
}

// A box counts as open from RunDialog until its result is taken; one merely created is not found.
Dialog* Desktop::OpenDialog() {
    for (Dialog& dialog : dialogs_)
        if (dialog.visible) return &dialog;
    return nullptr;
}

// The back of the list is the top. Erasing first keeps an id from standing in it twice.
void Desktop::Raise(WindowId id) {
    std::erase(stacking_, id);
    stacking_.push_back(id);
}

void Desktop::Flush() {
    // The system's answers to moves come before the next paint, in order.
    while (!holdPlacements && !placements_.empty()) {
        const auto [id, topLeft] = placements_.front();
        // Copied and removed before the report, because the handler may ask for another move,
        // which this same loop then delivers.
        placements_.pop_front();
        Window* w = FindWindow(id);
        // The window may have been disposed of while its answer was still queued.
        if (w == nullptr) continue;
        const PlacementDecision decision = w->placement.Notified(topLeft, false);
        if (events_ != nullptr && decision.report)
            events_->WindowPlaced(id, ToPrimary(*decision.report));
    }
    for (auto& window : windows_) {
        if (window->foreign || window->dirty.Empty() || events_ == nullptr) continue;
        const TRect dirty = window->dirty;
        // Cleared before painting, so an area invalidated by the paint handler is kept for the
        // next flush instead of being lost.
        window->dirty = {};
        BufferCanvas canvas(window->pixels, dirty, facesWider_);
        events_->Paint(window->id, dirty, canvas);
    }
}

// Composes the pixel from the background upwards, blending each visible window that covers the
// point by its opacity. Pending paints are flushed first; a point off the virtual screen gives
// nullopt.
std::optional<TColor> Desktop::ScreenPixel(TPoint screen) {
    Flush();
    if (!VirtualScreen().Contains(screen)) return std::nullopt;
    TColor colour = kBackground;
    for (WindowId id : StackingOrder()) {
        const Window& w = Get(id);
        if (!w.visible || !w.rect.Contains(screen)) continue;
        const TPoint client{screen.x - w.rect.left, screen.y - w.rect.top};
        if (!w.Solid(client)) continue;
        colour = Blend(w.pixels.At(client.x, client.y), colour, w.Opacity());
    }
    return colour;
}

// Searches from the top down. Opacity plays no part, and a disabled window is still returned, so
// it shields what lies beneath it; the callers check enabled.
Window* Desktop::WindowAt(TPoint screen) {
    Flush(); // hit-testing looks at the pixels as they are drawn now
    const std::vector<WindowId> order = StackingOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window& w = Get(*it);
        if (!w.visible || !w.rect.Contains(screen)) continue;
        // Pixels cut out of the window's shape are not part of it: the press
        // goes through.
        if (!w.Solid({screen.x - w.rect.left, screen.y - w.rect.top})) continue;
        return &w;
    }
    return nullptr;
}

// While a box is open and active it takes the key, and the windows see nothing. Otherwise the key
// goes to the active window, unless that is foreign or disabled.
void Desktop::KeyDown(Word key, TShiftState shift) {
    if (OpenDialog() != nullptr && activeDialog_) return DialogKey(key);
    if (!active_ || events_ == nullptr) return;
    Window& w = Get(*active_);
    if (w.foreign || !w.enabled) return;
    events_->KeyDown(w.id, key, shift);
    Flush();
}

// Goes to the active window even if it is disabled or a box is open, unlike KeyDown, so the
// release of a key is still reported when its press opened a box.
void Desktop::KeyUp(Word key, TShiftState shift) {
    if (!active_ || events_ == nullptr) return;
    Window& w = Get(*active_);
    if (w.foreign) return;
    events_->KeyUp(w.id, key, shift);
    Flush();
}

void Desktop::MouseDown(TMouseButton button, TPoint screen, TShiftState shift) {
    // Stored before the event goes out, since a handler that starts a system move reads it to find
    // the grab point.
    pointer_ = screen;
    Window* w = capture_ ? FindWindow(*capture_) : WindowAt(screen);
    if (w == nullptr) return;
    if (w->foreign) {
        ++w->pressesReceived;
        return;
    }
    if (!w->enabled || events_ == nullptr) return;
    // Under capture the point may lie outside the window: with its corner at (100, 50), a press at
    // (90, 60) arrives as (-10, 10).
    events_->MouseDown(w->id, button, shift, {screen.x - w->rect.left, screen.y - w->rect.top});
    Flush();
}

void Desktop::MouseUp(TMouseButton button, TPoint screen, TShiftState shift) {
    pointer_ = screen;
    if (moving_ && button == mbLeft) {
        // The system's move loop takes the release that ends it.
        moving_.reset();
        return;
    }
    Window* w = capture_ ? FindWindow(*capture_) : WindowAt(screen);
    if (w == nullptr || w->foreign || !w->enabled || events_ == nullptr) return;
    events_->MouseUp(w->id, button, shift, {screen.x - w->rect.left, screen.y - w->rect.top});
    Flush();
}

void Desktop::MouseMove(TPoint screen, TShiftState shift) {
    pointer_ = screen;
    if (moving_) {
        Window& w = Get(moving_->first);
        // Grabbed 10 right and 5 down from its corner, a window follows the pointer at (200, 100)
        // to (190, 95). The toolkit hears of this as a placement, not as a mouse move.
        Place(w.id, {screen.x - moving_->second.x, screen.y - moving_->second.y});
        Flush();
        return;
    }
    RouteMove(screen, shift);
    Flush();
}

// Reports the leave of the old window before the move in the new one. A foreign window counts as
// no window, so going onto it is a leave too; under capture the captured window stays the hovered
// one.
void Desktop::RouteMove(TPoint screen, TShiftState shift) {
    Window* w = capture_ ? FindWindow(*capture_) : WindowAt(screen);
    const std::optional<WindowId> now =
        w != nullptr && !w->foreign ? std::optional<WindowId>(w->id) : std::nullopt;
    if (hovered_ && hovered_ != now && events_ != nullptr) events_->MouseLeave(*hovered_);
    hovered_ = now;
    if (now && events_ != nullptr)
        events_->MouseMove(*now, shift, {screen.x - w->rect.left, screen.y - w->rect.top});
}

// The release looks up its window afresh, so it may reach another one if the press moved, hid or
// opened a window.
void Desktop::Click(TPoint screen, TMouseButton button) {
    MouseDown(button, screen);
    MouseUp(button, screen);
}

void Desktop::CloseWindow(WindowId id) {
    // Asked of the system, not of the window: it comes while the window
    // takes no input too.
    if (events_ != nullptr) events_->CloseRequest(id);
    Flush();
}

// Models a system that keeps windows on the screen: on one 800 wide, a 300 wide window asked to
// 700 lands at 500. The inner max keeps the upper limit from falling below the lower, as
// std::clamp requires, so an oversized window sits at the left or top edge.
TPoint Desktop::Placement(const Window& w, TPoint asked) const {
    if (!keepOnScreen) return asked;
    const TRect s = VirtualScreen();
    return {std::clamp(asked.x, s.left, std::max(s.left, s.Right() - w.rect.width)),
            std::clamp(asked.y, s.top, std::max(s.top, s.Bottom() - w.rect.height))};
}

// The rectangle changes at once, but the toolkit learns of it when Flush delivers the queued
// answer.
void Desktop::Place(WindowId id, TPoint topLeft) {
    Window& w = Get(id);
    w.rect.left = topLeft.x;
    w.rect.top = topLeft.y;
    placements_.emplace_back(id, topLeft);
}

// A move the toolkit did not ask for: it skips both the screen limit and the Asked step of
// MoveWindowTo.
void Desktop::MoveBySystem(WindowId id, TPoint topLeft) {
    Place(id, topLeft);
    Flush();
}

void Desktop::ReleasePlacements() {
    holdPlacements = false;
    Flush();
}

void Desktop::SetApplicationActive(bool active) {
    applicationActive_ = active;
    if (events_ != nullptr) events_->ActiveChanged(active);
}

void Desktop::ChangeFaces(int widerBy) {
    // Set before the report, so forms that measure their text in the handler get the new width.
    facesWider_ = widerBy;
    if (events_ == nullptr) return;
    events_->FacesChanged();
    Flush();
}

// Fires due timers one at a time in order of time, with now_ at each one's own moment. Advancing
// 1200 ms over a fresh 500 ms timer fires it at 500 and 1000 and stops at 1200.
void Desktop::Advance(unsigned ms) {
    const std::uint64_t end = now_ + ms;
    for (;;) {
        // Searched again each round, because a handler may start or stop timers.
        auto next =
            std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
            });
        if (next == timers_.end() || next->second.due > end) break;
        now_ = next->second.due;
        // Rescheduled before the report: the handler may stop this timer, after which the entry
        // must not be touched.
        next->second.due += next->second.interval;
        if (events_ != nullptr) events_->Timer(next->first);
        Flush();
    }
    now_ = end;
}

// Stands for another program's window. Its pixels are filled here because Flush does not paint it,
// and presses on it are counted instead of reported.
WindowId Desktop::AddForeignWindow(TRect rect, TColor colour) {
    auto window = std::make_unique<Window>();
    window->id = static_cast<WindowId>(nextWindowId_++);
    window->rect = rect;
    window->visible = true;
    window->foreign = true;
    window->pixels = {
        rect.width, rect.height,
        std::vector<TColor>(static_cast<std::size_t>(rect.width) * rect.height, colour)};
    const WindowId id = window->id;
    windows_.push_back(std::move(window));
    stacking_.push_back(id);
    return id;
}

void Desktop::DialogKey(Word key) {
    Dialog* dialog = OpenDialog();
    // OK is both the default and the cancel button.
    if (dialog != nullptr && (key == kReturn || key == kEscape)) dialog->result = mrOk;
}

void Desktop::DialogClickOk() {
    if (Dialog* dialog = OpenDialog()) dialog->result = mrOk;
}

// Gives a result other than the OK paths do, so closing the box can be told from confirming it.
void Desktop::DialogCloseButton() {
    if (Dialog* dialog = OpenDialog()) dialog->result = mrCancel;
}

void Desktop::ResizeDialog(TSize size) {
    Dialog* dialog = OpenDialog();
    if (dialog == nullptr) return;
    // Stored before the report, so a handler that asks for DialogSize sees the new size.
    dialog->size = size;
    if (events_ != nullptr) events_->DialogResized(dialog->id);
}

// Stands in for waiting on the system's queue. An empty script throws, since nothing could ever
// end the wait.
void Desktop::RunNextStep() {
    if (script_.empty())
        throw std::logic_error("headless: the message loop waits but no step is scripted");
    // Taken off the queue before it runs: a step that opens a box waits in turn, and that wait
    // must get the following step.
    std::function<void()> step = std::move(script_.front());
    script_.pop_front();
    step();
    Flush();
}

// --- HeadlessPlatform ------------------------------------------------------------

void HeadlessPlatform::Attach(PlatformEvents& events) {
    // The receiver is borrowed and must outlive its use here. Until it is set, input changes state
    // but reports nothing.
    d_.events_ = &events;
}

void HeadlessPlatform::SetApplicationTitle(std::string_view title) {
    d_.Record(Call(Op::SetApplicationTitle).Text(std::string(title)));
}

void HeadlessPlatform::SetApplicationIcon(const std::vector<TIconImage>& images) {
    d_.Record(Call(Op::SetApplicationIcon).Value(static_cast<int>(images.size())));
}

void HeadlessPlatform::ShowApplicationWindow() {
    d_.Record(Call(Op::ShowApplicationWindow));
}

void HeadlessPlatform::WaitEvents() {
    d_.RunNextStep();
}

WindowId HeadlessPlatform::NewWindow(const WindowSpec& request) {
    // A failure requested once: the flag is cleared, and no id is used up and no call recorded.
    if (d_.failNextWindow) {
        d_.failNextWindow = false;
        return WindowId::None;
    }
    auto window = std::make_unique<Window>();
    window->id = static_cast<WindowId>(d_.nextWindowId_++);
    window->title = request.Title;
    const TPoint at = d_.FromPrimary(request.Position);
    window->rect = {at.x, at.y, request.Size.cx, request.Size.cy};
    // Starts from the place the window is created at, in system coordinates, like the later Asked
    // and Notified calls.
    window->placement = Placement("window", at);
    window->pixels = {
        request.Size.cx, request.Size.cy,
        std::vector<TColor>(static_cast<std::size_t>(request.Size.cx) * request.Size.cy, 0)};
    const WindowId id = window->id;
    d_.windows_.push_back(std::move(window));
    d_.stacking_.push_back(id);
    // The recorded point holds the window's size, not its position.
    d_.Record(Call(Op::NewWindow, id).Text(request.Title).At({request.Size.cx, request.Size.cy}));
    return id;
}

void HeadlessPlatform::DisposeWindow(WindowId window) {
    d_.Record(Call(Op::DisposeWindow, window));
    // Only what refers to the window by id is left after this, so the active, captured and hovered
    // ids are dropped below; an active id kept here would make the next key throw in Get.
    // Placements still queued are skipped by Flush.
    std::erase_if(d_.windows_, [&](const auto& w) { return w->id == window; });
    std::erase(d_.stacking_, window);
    if (d_.active_ == window) d_.active_.reset();
    if (d_.capture_ == window) d_.capture_.reset();
    if (d_.hovered_ == window) d_.hovered_.reset();
}

void HeadlessPlatform::SetColorKey(WindowId window, TColor key, const KeyMask& mask) {
    // The window is cut to the mask, as a shaped window is: pixels that
    // turn the key colour later stay until the program sends the mask again.
    d_.Get(window).colorKey = key;
    d_.Get(window).shape = mask;
    // The recorded value is the number of pixels cut away: a mask of 100 entries with 90 solid
    // gives 10.
    const auto solid = std::count(mask.Solid.begin(), mask.Solid.end(), std::uint8_t{1});
    d_.Record(Call(Op::SetColorKey, window)
                  .Value(static_cast<int>(mask.Solid.size() - static_cast<std::size_t>(solid)))
                  .Key(key));
}

void HeadlessPlatform::SetOpacity(WindowId window, std::uint8_t opacity) {
    d_.Get(window).opacity = opacity;
    d_.Record(Call(Op::SetOpacity, window).Value(opacity));
}

void HeadlessPlatform::SetTopmost(WindowId window, bool topmost) {
    d_.Get(window).topmost = topmost;
    d_.Record(Call(Op::SetTopmost, window).Value(topmost ? 1 : 0));
}

TSize HeadlessPlatform::VirtualScreenSize() const {
    return {d_.virtualScreen_.width, d_.virtualScreen_.height};
}

void HeadlessPlatform::MoveWindowTo(WindowId window, TPoint topLeft) {
    // Fails before anything is recorded or moved, so the window stays where it was.
    if (d_.failNextMove) {
        d_.failNextMove = false;
        throw std::runtime_error("The window could not be moved");
    }
    d_.Record(Call(Op::MoveWindowTo, window).At(topLeft));
    const TPoint at = d_.FromPrimary(topLeft);
    // The request is noted before Place queues its answer, so that Notified already knows of it
    // when Flush delivers that answer. The place asked for is noted, while the place answered may
    // differ if the window is kept on the screen.
    const PlacementDecision decision = d_.Get(window).placement.Asked(at);
    if (d_.events_ != nullptr && decision.report)
        d_.events_->WindowPlaced(window, d_.ToPrimary(*decision.report));
    d_.Place(window, d_.Placement(d_.Get(window), at));
}

void HeadlessPlatform::ShowAndActivate(WindowId window) {
    Window& w = d_.Get(window);
    w.visible = true;
    // Marks the whole window, but painting waits for the next Flush.
    w.dirty = {0, 0, w.rect.width, w.rect.height};
    d_.active_ = window;
    d_.Raise(window);
    d_.Record(Call(Op::ShowAndActivate, window));
}

void HeadlessPlatform::HideWindow(WindowId window) {
    d_.Get(window).visible = false;
    d_.Record(Call(Op::HideWindow, window));
}

void HeadlessPlatform::ActivateWindow(WindowId window) {
    d_.active_ = window;
    d_.Raise(window);
    d_.Record(Call(Op::ActivateWindow, window));
}

void HeadlessPlatform::EnableInput(WindowId window, bool enabled) {
    d_.Get(window).enabled = enabled;
    d_.Record(Call(Op::EnableInput, window).Value(enabled ? 1 : 0));
}

// Clipped to the window and merged with what is already dirty, so several calls lead to a single
// paint at the next Flush. Not recorded as a call.
void HeadlessPlatform::Invalidate(WindowId window, TRect rect) {
    Window& w = d_.Get(window);
    w.dirty = w.dirty.Union(rect.Intersect({0, 0, w.rect.width, w.rect.height}));
}

void HeadlessPlatform::SetWindowCursor(WindowId window, TCursor cursor) {
    d_.Get(window).cursor = cursor;
}

void HeadlessPlatform::SetMouseCapture(WindowId window) {
    d_.capture_ = window;
    d_.Record(Call(Op::SetMouseCapture, window));
}

void HeadlessPlatform::ReleaseMouseCapture() {
    d_.capture_.reset();
    d_.Record(Call(Op::ReleaseMouseCapture));
}

// From here on MouseMove drags the window instead of reporting moves, until the left button is
// released.
void HeadlessPlatform::BeginSystemMove(WindowId window) {
    d_.Record(Call(Op::BeginSystemMove, window));
    const Window& w = d_.Get(window);
    // The move follows the pointer, keeping its place in the window.
    d_.moving_ = {window, {d_.pointer_.x - w.rect.left, d_.pointer_.y - w.rect.top}};
}

TSize HeadlessPlatform::TextExtent(const TFont& font, std::string_view text) {
    if (!d_.facesAvailable) throw std::runtime_error("no font found for \"" + font.Name + "\"");
    const TSize cell = StandInCell(font, d_.facesWider_);
    // Three characters in a regular font of Height -11 measure 21 by 13.
    return {cell.cx * static_cast<int>(text.size()), cell.cy};
}

void HeadlessPlatform::ShowTooltip(std::string_view text, TPoint screenPos) {
    d_.tooltip_ = {true, std::string(text), d_.FromPrimary(screenPos)};
}

void HeadlessPlatform::HideTooltip() {
    d_.tooltip_.visible = false;
}

// Repeats until stopped, with the first firing a full interval from now. None stands for a system
// that has no timer to give, and callers must cope with it.
TimerId HeadlessPlatform::StartTimer(unsigned intervalMs) {
    if (!d_.timersAvailable) return TimerId::None;
    const auto id = static_cast<TimerId>(d_.nextId_++);
    d_.timers_[id] = {intervalMs, d_.now_ + intervalMs};
    d_.Record(Call(Op::StartTimer).Value(static_cast<int>(intervalMs)));
    return id;
}

void HeadlessPlatform::StopTimer(TimerId timer) {
    d_.timers_.erase(timer);
}

DialogId HeadlessPlatform::NewDialog(const DialogSpec& request) {
    Dialog dialog;
    dialog.id = static_cast<DialogId>(d_.nextId_++);
    dialog.request = request;
    // Sized to its contents: a line of text is 13 pixels, with room for the
    // icon, the margins and the button.
    int lines = 1;
    std::size_t longest = 0, current = 0;
    for (const char c : request.Text) {
        if (c == '\n') {
            ++lines, current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    // 20 characters in the longest line give 80 + 120 = 200 wide, and two lines give 90 + 26 = 116
    // high. Up to 13 characters the minimum width of 160 holds.
    dialog.size = {std::max(160, 80 + 6 * static_cast<int>(longest)), 90 + 13 * lines};
    d_.dialogs_.push_back(dialog);
    d_.Record(Call(Op::NewDialog).Text(request.Caption));
    return dialog.id;
}

Dialog& HeadlessPlatform::FindDialog(DialogId dialog) const {
    for (Dialog& d : d_.dialogs_)
        if (d.id == dialog) return d;
    throw std::logic_error("headless: no such dialog");
}

TSize HeadlessPlatform::DialogSize(DialogId dialog) const {
    return FindDialog(dialog).size;
}

// Blocks by running scripted steps until one of them sets the box's result. If the result was set
// beforehand, no step runs.
ModalOutcome HeadlessPlatform::RunDialog(DialogId dialog, TPoint topLeft) {
    if (d_.failNextDialog) {
        d_.failNextDialog = false;
        throw std::runtime_error("The box could not be shown");
    }
    FindDialog(dialog).position = d_.FromPrimary(topLeft);
    FindDialog(dialog).visible = true;
    d_.activeDialog_ = dialog;
    d_.Record(Call(Op::RunDialog).At(topLeft));
    // Found again each time: a step may open another box.
    while (!FindDialog(dialog).result)
        d_.RunNextStep();
    Dialog& shown = FindDialog(dialog);
    shown.visible = false;
    // Read before the reset below. It is false if another box was run during the steps, since that
    // one took over the active mark and cleared it at its end.
    const bool wasActive = d_.activeDialog_ == dialog;
    d_.activeDialog_.reset();
    return {*shown.result, wasActive};
}

void HeadlessPlatform::MoveDialog(DialogId dialog, TPoint topLeft) {
    FindDialog(dialog).position = d_.FromPrimary(topLeft);
    d_.Record(Call(Op::MoveDialog).At(topLeft));
}

void HeadlessPlatform::EndDialog(DialogId dialog, TModalResult result) {
    Dialog& d = FindDialog(dialog);
    // The first result stands: ending a box the user has already answered does not change the
    // answer.
    if (!d.result) d.result = result;
}

void HeadlessPlatform::DisposeDialog(DialogId dialog) {
    std::erase_if(d_.dialogs_, [&](const Dialog& d) { return d.id == dialog; });
    d_.Record(Call(Op::DisposeDialog));
}

} // namespace tk::headless
