// End-to-end cases for the native Wayland build on a compositor with the
// layer shell (sway, kwin_wayland): the harness is a Wayland client of its
// own. It lays a backdrop of one colour on the bottom layer that records the
// presses it gets, clicks through a virtual pointer and types through a
// virtual keyboard of its own (one client for the whole run, so no key is
// lost to a device coming and going), and reads the screen with grim. It
// waits on the screen and on the program, each with a deadline: between
// looks it blocks on its connection to the compositor, never spins.
//
//   wl_harness --assets DIR [--input wlr|kwin] [--screen-command CMD] [--case NAME]...
//              -- PROGRAM [ARGS...]
//
// kwin_wayland offers neither virtual device: there the harness clicks and
// types through kwin's own fake input (--input kwin), and reads the screen
// through kwin's screenshot interface (--screen-command, a command that
// writes a PPM in device pixels).
#ifdef ULMEK_KDE_FAKE_INPUT
#include "fake-input-client-protocol.h"
#endif
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#define namespace nameSpace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Expect(bool condition, const std::string& what) {
    if (!condition) throw Failure(what);
}

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

std::string Str(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The ruler's geometry, as the artwork fixes it.
constexpr int kWidth = 534;
constexpr int kHeight = 64;
constexpr int kTickTop = 48;
constexpr std::uint32_t kKey = 0xFF00FF;
// A backdrop's colour: none of the artwork's.
constexpr std::uint32_t kBackdrop = 0x2A5C3B;
// The message box's face.
constexpr std::uint32_t kBoxFace = 0xF0F0F0;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture ReadBmp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                          b.at(at + 3) << 24);
    };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw Failure("not a bitmap: " + path);
    const std::uint32_t offset = u32(10);
    Picture p{static_cast<int>(u32(18)), static_cast<int>(u32(22)), {}};
    const std::size_t stride = (static_cast<std::size_t>(p.width) * 3 + 3) & ~std::size_t{3};
    for (int y = 0; y < p.height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            p.pixels.push_back(static_cast<std::uint32_t>(b.at(at + 2)) << 16 |
                               static_cast<std::uint32_t>(b.at(at + 1)) << 8 | b.at(at));
        }
    }
    return p;
}

// The command that writes the screen as a PPM in device pixels.
std::string screenCommand = "grim -t ppm -";

// The screen, in device pixels.
Picture Screenshot() {
    FILE* pipe = popen(screenCommand.c_str(), "r");
    if (pipe == nullptr) throw Failure("cannot run grim");
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    if (pclose(pipe) != 0) throw Failure("the screenshot failed: " + screenCommand);
    // P6, width, height, maximum, each followed by one white space.
    std::size_t at = 0;
    auto field = [&]() {
        while (at < data.size() && std::isspace(data[at]))
            ++at;
        std::string word;
        while (at < data.size() && !std::isspace(data[at]))
            word += static_cast<char>(data[at++]);
        return word;
    };
    if (field() != "P6") throw Failure("the screenshot is not a PPM");
    Picture p;
    p.width = std::stoi(field());
    p.height = std::stoi(field());
    field();
    ++at;
    if (data.size() < at + static_cast<std::size_t>(p.width) * p.height * 3)
        throw Failure("the screenshot is short");
    for (std::size_t i = 0; i < static_cast<std::size_t>(p.width) * p.height; ++i, at += 3)
        p.pixels.push_back(static_cast<std::uint32_t>(data[at]) << 16 | data[at + 1] << 8 |
                           data[at + 2]);
    return p;
}

// The screen as it was when a case failed, for the one who reads why.
std::string SaveForFailure(const Picture& screen) {
    char path[] = "/tmp/wl_harness-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "not saved";
    std::string data =
        "P6\n" + std::to_string(screen.width) + " " + std::to_string(screen.height) + "\n255\n";
    for (std::uint32_t p : screen.pixels) {
        data += static_cast<char>(p >> 16);
        data += static_cast<char>(p >> 8);
        data += static_cast<char>(p);
    }
    const bool written = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
    return written ? std::string(path) + ", a PPM" : "not saved";
}

// What the screen shows for a pixel of the artwork at the working
// opacity, 216 of 255, over the backdrop; the compositor may round either
// way.
std::uint32_t Blended(std::uint32_t art, std::uint32_t under) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t a = (art >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        out |= ((a * 216 + b * 39 + 127) / 255) << shift;
    }
    return out;
}

bool Near(std::uint32_t shown, std::uint32_t expected) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 1) return false;
    }
    return true;
}

// The labels' text, which may be drawn in a substitute face.
bool InLabelText(int x, int y) {
    return (x >= 150 && x < 380 && y >= 4 && y < 34) || (x >= 500 && y >= 1 && y < 20);
}

// --- the harness's own client ------------------------------------------------

class Client {
  public:
    explicit Client(bool kwinInput) {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr) throw Failure("cannot connect to the compositor");
        wl_registry* registry = wl_display_get_registry(display_);
        wl_registry_add_listener(registry, &kRegistry, this);
        wl_display_roundtrip(display_);
        wl_display_roundtrip(display_);
        Expect(layerShell_ && seat_, "the compositor offers the layer shell and a seat");
        if (kwinInput) {
#ifdef ULMEK_KDE_FAKE_INPUT
            Expect(fakeInput_ != nullptr, "kwin offers its fake input");
            org_kde_kwin_fake_input_authenticate(fakeInput_, "UlmekRuler's tests",
                                                 "clicks and keys for the end-to-end cases");
#else
            throw Failure("built without kwin's fake input protocol");
#endif
        } else {
            Expect(pointerManager_ && keyboardManager_,
                   "the compositor offers the virtual pointer and keyboard");
            pointer_ =
                zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager_, seat_);
            keyboard_ =
                zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager_, seat_);
            SendKeymap();
        }
        wl_pointer* seatPointer = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(seatPointer, &kPointer, this);
        MakeBackdrop();
    }

    ~Client() {
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
        wl_display_disconnect(display_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Device pixels to a logical one: the output's mode over the backdrop's
    // logical size, which is also right at fractional scales (the output
    // tells 2 at 1.5).
    double Scale() const {
        return logical_.x > 0 ? double(mode_.x) / logical_.x : scale_;
    }
    Point Mode() const {
        return mode_;
    }

    // Blocks on the connection for up to ms, handling what comes.
    void Pump(int ms) {
        while (wl_display_prepare_read(display_) != 0)
            wl_display_dispatch_pending(display_);
        wl_display_flush(display_);
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        if (poll(&fd, 1, ms) > 0)
            wl_display_read_events(display_);
        else
            wl_display_cancel_read(display_);
        wl_display_dispatch_pending(display_);
        RedrawIfChanged();
    }
    void Roundtrip() {
        wl_display_roundtrip(display_);
        RedrawIfChanged();
    }

    // --- the pointer, in device pixels of the output -------------------
    // The pointer's place: grim shows the cursor (wlroots draws it into
    // the frame on the headless backend), so the screen's readers leave
    // out what lies round it.
    Point PointerAt() const {
        return pointerAt_;
    }
    // Out of the way, in the output's bottom-right corner.
    void Park() {
        MoveTo({mode_.x - 1, mode_.y - 1});
    }

    void MoveTo(Point device) {
        pointerAt_ = device;
#ifdef ULMEK_KDE_FAKE_INPUT
        if (fakeInput_ != nullptr && pointer_ == nullptr) {
            // Logical pixels of the layout, the output at its origin.
            org_kde_kwin_fake_input_pointer_motion_absolute(
                fakeInput_, wl_fixed_from_double((device.x + 0.5) / Scale()),
                wl_fixed_from_double((device.y + 0.5) / Scale()));
            Roundtrip();
            return;
        }
#endif
        zwlr_virtual_pointer_v1_motion_absolute(
            pointer_, Now(), static_cast<std::uint32_t>(device.x),
            static_cast<std::uint32_t>(device.y), static_cast<std::uint32_t>(mode_.x),
            static_cast<std::uint32_t>(mode_.y));
        zwlr_virtual_pointer_v1_frame(pointer_);
        Roundtrip();
    }
    // Relative motion, in device pixels (fractions at fractional scales).
    void MoveBy(double dx, double dy) {
        pointerAt_ = {pointerAt_.x + static_cast<int>(std::lround(dx)),
                      pointerAt_.y + static_cast<int>(std::lround(dy))};
#ifdef ULMEK_KDE_FAKE_INPUT
        if (fakeInput_ != nullptr && pointer_ == nullptr) {
            org_kde_kwin_fake_input_pointer_motion(fakeInput_, wl_fixed_from_double(dx / Scale()),
                                                   wl_fixed_from_double(dy / Scale()));
            Roundtrip();
            return;
        }
#endif
        zwlr_virtual_pointer_v1_motion(pointer_, Now(), wl_fixed_from_double(dx / Scale()),
                                       wl_fixed_from_double(dy / Scale()));
        zwlr_virtual_pointer_v1_frame(pointer_);
        Roundtrip();
    }
    void Button(bool pressed) {
#ifdef ULMEK_KDE_FAKE_INPUT
        if (fakeInput_ != nullptr && pointer_ == nullptr) {
            org_kde_kwin_fake_input_button(fakeInput_, BTN_LEFT,
                                           pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                                   : WL_POINTER_BUTTON_STATE_RELEASED);
            Roundtrip();
            return;
        }
#endif
        zwlr_virtual_pointer_v1_button(pointer_, Now(), BTN_LEFT,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer_);
        Roundtrip();
    }
    void Click(Point device) {
        MoveTo(device);
        Button(true);
        Button(false);
    }

    // --- keys: a chord is its modifiers, the key, and all up again ------
    void Chord(std::uint32_t key, std::vector<std::uint32_t> modifiers = {}) {
        for (std::uint32_t m : modifiers)
            Key(m, true);
        Key(key, true);
        Key(key, false);
        for (std::uint32_t m : modifiers)
            Key(m, false);
        Roundtrip();
    }

    // A key held down until Release: the compositor's repeat is the
    // program's to make.
    void Hold(std::uint32_t key) {
        Key(key, true);
        Roundtrip();
    }
    void Release(std::uint32_t key) {
        Key(key, false);
        Roundtrip();
    }

    std::vector<Point> TakePresses() {
        return std::exchange(presses_, {});
    }

  private:
    static std::uint32_t Now() {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<Ms>(Clock::now().time_since_epoch()).count());
    }

    void Key(std::uint32_t key, bool pressed) {
#ifdef ULMEK_KDE_FAKE_INPUT
        if (fakeInput_ != nullptr && keyboard_ == nullptr) {
            // kwin keeps the modifiers itself, by its own keymap.
            org_kde_kwin_fake_input_keyboard_key(fakeInput_, key,
                                                 pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
            return;
        }
#endif
        zwp_virtual_keyboard_v1_key(keyboard_, Now(), key,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                            : WL_KEYBOARD_KEY_STATE_RELEASED);
        // The compositor takes the modifiers from the device's own word.
        xkb_state_update_key(state_, key + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(
            keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void SendKeymap() {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        xkb_keymap* keymap =
            xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        Expect(keymap != nullptr, "a US keymap for the virtual keyboard");
        state_ = xkb_state_new(keymap);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("harness-keymap", MFD_CLOEXEC);
        Expect(fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size), "keymap written");
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
        close(fd);
        std::free(text);
        Roundtrip();
    }

    // The whole output on the bottom layer, in the backdrop's colour.
    void MakeBackdrop() {
        surface_ = wl_compositor_create_surface(compositor_);
        layer_ = zwlr_layer_shell_v1_get_layer_surface(
            layerShell_, surface_, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "backdrop");
        zwlr_layer_surface_v1_add_listener(layer_, &kLayer, this);
        zwlr_layer_surface_v1_set_anchor(layer_, 15);
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        wl_surface_commit(surface_);
        while (logical_.x == 0)
            Pump(1000);
    }

    // Drawn again whenever the compositor gives it another size, or the
    // output another scale.
    void DrawBackdrop() {
        drawn_ = logical_;
        drawnScale_ = scale_;
        const int width = logical_.x * scale_, height = logical_.y * scale_;
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
        const int fd = memfd_create("harness-backdrop", MFD_CLOEXEC);
        Expect(fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0, "backdrop memory");
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        Expect(mapped != MAP_FAILED, "backdrop memory mapped");
        auto* pixels = static_cast<std::uint32_t*>(mapped);
        std::fill(pixels, pixels + bytes / 4, 0xFF000000u | kBackdrop);
        munmap(mapped, bytes);
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
        wl_buffer* buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_surface_set_buffer_scale(surface_, scale_);
        wl_surface_attach(surface_, buffer, 0, 0);
        wl_surface_damage_buffer(surface_, 0, 0, width, height);
        wl_surface_commit(surface_);
        // The compositor keeps what it has read of it; the next one is new.
        wl_buffer_destroy(buffer);
        wl_display_flush(display_);
    }

    void RedrawIfChanged() {
        if (surface_ != nullptr && logical_.x > 0 && (drawn_ != logical_ || drawnScale_ != scale_))
            DrawBackdrop();
    }

    void OnGlobal(wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
        auto is = [&](const wl_interface& type) { return std::strcmp(interface, type.name) == 0; };
        if (is(wl_compositor_interface))
            compositor_ =
                static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
        else if (is(wl_shm_interface))
            shm_ = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
        else if (is(wl_seat_interface) && seat_ == nullptr)
            seat_ = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 5));
        else if (is(wl_output_interface) && output_ == nullptr) {
            output_ = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 2));
            wl_output_add_listener(output_, &kOutput, this);
        } else if (is(zwlr_layer_shell_v1_interface))
            layerShell_ = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
        else if (is(zwlr_virtual_pointer_manager_v1_interface))
            pointerManager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
#ifdef ULMEK_KDE_FAKE_INPUT
        else if (is(org_kde_kwin_fake_input_interface))
            fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, 4));
#endif
        else if (is(zwp_virtual_keyboard_manager_v1_interface))
            keyboardManager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }

    static Client& Self(void* data) {
        return *static_cast<Client*>(data);
    }
    static const wl_registry_listener kRegistry;
    static const wl_output_listener kOutput;
    static const zwlr_layer_surface_v1_listener kLayer;
    // Presses that reach the backdrop, in device pixels.
    static const wl_pointer_listener kPointer;

    wl_display* display_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_output* output_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
#ifdef ULMEK_KDE_FAKE_INPUT
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
#endif
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    Point mode_;
    Point logical_;
    Point drawn_;
    int drawnScale_ = 0;
    int scale_ = 1;
    wl_surface* over_ = nullptr;
    std::pair<double, double> at_;
    std::vector<Point> presses_;
    Point pointerAt_;
};

const wl_registry_listener Client::kRegistry = {
    [](void* d, wl_registry* r, std::uint32_t n, const char* i, std::uint32_t v) {
        Self(d).OnGlobal(r, n, i, v);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};
const wl_output_listener Client::kOutput = {
    [](void*, wl_output*, int, int, int, int, int, const char*, const char*, int) {},
    [](void* d, wl_output*, std::uint32_t flags, int w, int h, int) {
        if (flags & WL_OUTPUT_MODE_CURRENT) Self(d).mode_ = {w, h};
    },
    [](void*, wl_output*) {},
    [](void* d, wl_output*, int scale) { Self(d).scale_ = scale; },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};
const zwlr_layer_surface_v1_listener Client::kLayer = {
    [](void* d, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w,
       std::uint32_t h) {
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        Self(d).logical_ = {static_cast<int>(w), static_cast<int>(h)};
    },
    [](void*, zwlr_layer_surface_v1*) {},
};
const wl_pointer_listener Client::kPointer = {
    [](void* d, wl_pointer*, std::uint32_t, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
        Self(d).over_ = s;
        Self(d).at_ = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
    },
    [](void* d, wl_pointer*, std::uint32_t, wl_surface*) { Self(d).over_ = nullptr; },
    [](void* d, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Self(d).at_ = {wl_fixed_to_double(x), wl_fixed_to_double(y)};
    },
    [](void* d, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
        Client& c = Self(d);
        if (state == WL_POINTER_BUTTON_STATE_PRESSED && c.over_ == c.surface_)
            c.presses_.push_back({static_cast<int>(c.at_.first * c.Scale()),
                                  static_cast<int>(c.at_.second * c.Scale())});
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// --- the program under test ---------------------------------------------------

class Program {
  public:
    explicit Program(const std::vector<std::string>& command) {
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (const std::string& a : command)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::optional<int> Exited() {
        if (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }
    Clock::time_point Started() const { return started_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    Clock::time_point started_;
};

struct Options {
    std::vector<std::string> program;
    std::string assets = ".";
};

// Looks at the screen until the condition holds, blocking on the
// compositor's connection between looks; fails after the deadline.
void WaitScreen(Client& client, const std::function<bool(const Picture&)>& done,
                const std::string& what, Ms deadline = Ms(5000)) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        const Picture screen = Screenshot();
        if (done(screen)) return;
        if (Clock::now() > end) {
            const std::string where = SaveForFailure(screen);
            throw Failure("timed out waiting for " + what + " (the screen: " + where + ")");
        }
        client.Pump(30);
    }
}

// Blocks on the program's pidfd, which is readable once it has exited.
int WaitExit(Program& program, Ms deadline = Ms(10000)) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, program.Pid(), 0));
    Expect(fd >= 0, "a pidfd for the program");
    pollfd exited{fd, POLLIN, 0};
    const int ready = poll(&exited, 1, static_cast<int>(deadline.count()));
    close(fd);
    Expect(ready > 0 && program.Exited().has_value(), "the program exited");
    return *program.Exited();
}

// The ruler's bounding box: every pixel not the backdrop's, and not the
// box's face.
std::optional<std::pair<Point, Point>> RulerBox(const Picture& screen, Point pointer) {
    // The cursor at its largest, 24 pixels at scale 2, round its hotspot.
    constexpr int kCursorReach = 64;
    Point low{screen.width, screen.height}, high{-1, -1};
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (screen.At(x, y) != kBackdrop && !(std::abs(x - pointer.x) < kCursorReach &&
                                                  std::abs(y - pointer.y) < kCursorReach)) {
                low = {std::min(low.x, x), std::min(low.y, y)};
                high = {std::max(high.x, x), std::max(high.y, y)};
            }
    if (high.x < 0) return std::nullopt;
    return std::pair{low, Point{high.x - low.x + 1, high.y - low.y + 1}};
}

// One run of the program, from its start to the ruler on the screen.
struct Run {
    Run(Client& c, const Options& options)
        : client(c), art(ReadBmp(options.assets + "/ruler.bmp")),
          program((c.Park(), options.program)) {
        WaitScreen(
            client,
            [&](const Picture& s) {
                const auto box = RulerBox(s, client.PointerAt());
                if (!box || box->second != Point{kWidth, kHeight}) return false;
                place = box->first;
                return true;
            },
            "the ruler on the screen");
        startToShown = std::chrono::duration_cast<Ms>(Clock::now() - program.Started());
    }

    // Where the ruler is now, waiting for it to be at `expected`.
    void WaitPlace(Point expected, const std::string& after) {
        WaitScreen(
            client,
            [&](const Picture& s) {
                const auto box = RulerBox(s, client.PointerAt());
                if (box && box->second == Point{kWidth, kHeight}) place = box->first;
                return box && box->first == expected;
            },
            "the ruler at " + Str(expected) + " after " + after + " (it is at " + Str(place) + ")");
    }

    // The tick's left edge in the band, in client pixels.
    static int TickLeft(const Picture& s, Point place) {
        const int y = place.y + kTickTop + 8;
        for (int x = 20; x < kWidth; ++x)
            if (s.At(place.x + x, y) != kBackdrop) return x;
        return -1;
    }

    void WaitTick(int left, const std::string& after) {
        int seen = -1;
        WaitScreen(
            client, [&](const Picture& s) { return (seen = TickLeft(s, place)) == left; },
            "the tick at " + std::to_string(left) + " after " + after + " (at " +
                std::to_string(seen) + ")");
    }

    Point At(Point client) const { return {place.x + client.x, place.y + client.y}; }

    Client& client;
    Picture art;
    Program program;
    Point place;
    Ms startToShown{};
};

Point Centre(Client& client) {
    return {(client.Mode().x - kWidth) / 2, (client.Mode().y - kHeight) / 2};
}

// --- the cases ----------------------------------------------------------------

void StartPosition(Client& client, const Options& options) {
    Run run(client, options);
    Expect(run.place == Centre(client),
           "started at " + Str(run.place) + ", the output's centre is " + Str(Centre(client)));
    std::cout << "  shown " << run.startToShown.count() << " ms after start\n";
}

// Every pixel of the artwork, once the fade has ended: the key shows the
// backdrop, the rest the art blended at 216, one device pixel for one
// pixel of the artwork at any scale.
// Every pixel of the artwork where the ruler is now, once the fade has
// ended: the key shows the backdrop, the rest the art blended at 216, one
// device pixel for one pixel of the artwork at any scale.
void ExpectArtwork(Client& client, Run& run, const Picture& tick, const std::string& where) {
    std::string wrong;
    try {
        WaitScreen(
            client,
            [&](const Picture& s) {
                // The tick lies over the band; its own pixels are the keys
                // case's business.
                const int tickLeft = Run::TickLeft(s, run.place);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        if (InLabelText(x, y)) continue;
                        if (y >= kTickTop && x >= tickLeft && x < tickLeft + tick.width) continue;
                        const std::uint32_t art = run.art.At(x, y);
                        const std::uint32_t shown = s.At(run.place.x + x, run.place.y + y);
                        const bool ok =
                            art == kKey ? shown == kBackdrop : Near(shown, Blended(art, kBackdrop));
                        if (ok) continue;
                        char text[96];
                        std::snprintf(text, sizeof text, "client %d,%d shows %06X for art %06X", x,
                                      y, shown, art);
                        wrong = text;
                        return false;
                    }
                return true;
            },
            "the artwork at opacity 216 " + where, Ms(4000));
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + ": " + wrong);
    }
}

void Pixels(Client& client, const Options& options) {
    Run run(client, options);
    ExpectArtwork(client, run, ReadBmp(options.assets + "/tick.bmp"), "at the start");
}

// The fade from the start: each look at the screen shows the ruler at an
// opacity the fade goes through (steps of 8, up to 216), never back, and
// applied once (216 applied twice would show 183).
void Fade(Client& client, const Options& options) {
    Run run(client, options);
    // The pixel whose colour lies farthest from the backdrop's, in one
    // channel, tells the opacity best.
    Point probe;
    int shift = 0, spread = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t art = run.art.At(x, y);
            if (art == kKey || InLabelText(x, y) || y >= kTickTop) continue;
            for (int c = 0; c <= 16; c += 8) {
                const int d = std::abs(int((art >> c) & 0xFF) - int((kBackdrop >> c) & 0xFF));
                if (d > spread) spread = d, shift = c, probe = {x, y};
            }
        }
    const int art = int((run.art.At(probe.x, probe.y) >> shift) & 0xFF);
    const int back = int((kBackdrop >> shift) & 0xFF);
    std::vector<int> seen;
    const auto end = Clock::now() + Ms(4000);
    for (;;) {
        const Picture s = Screenshot();
        const int shown = int((s.At(run.place.x + probe.x, run.place.y + probe.y) >> shift) & 0xFF);
        const double alpha = (shown - back) * 255.0 / (art - back);
        const int step = static_cast<int>(std::lround(alpha / 8)) * 8;
        Expect(std::abs(alpha - step) <= 2.5 && step <= 216,
               "the ruler shown at opacity " + std::to_string(alpha) + ", not a step of the fade");
        Expect(seen.empty() || step >= seen.back(),
               "the fade went back from " + std::to_string(seen.empty() ? 0 : seen.back()) +
                   " to " + std::to_string(step));
        if (seen.empty() || step != seen.back()) seen.push_back(step);
        if (step == 216) break;
        Expect(Clock::now() < end, "the fade did not reach 216");
        client.Pump(5);
    }
    std::string steps;
    for (int step : seen)
        steps += " " + std::to_string(step);
    std::cout << "  fade steps seen:" << steps << "\n";
}

// Moved by keys to places that fall on every offset inside a logical pixel
// (at 1.25 a logical pixel is one or two device pixels): exact at each.
void MovedPixels(Client& client, const Options& options) {
    Run run(client, options);
    const Picture tick = ReadBmp(options.assets + "/tick.bmp");
    Point at = run.place;
    for (int step = 1; step <= 4; ++step) {
        client.Chord(KEY_RIGHT);
        client.Chord(KEY_DOWN);
        at = {at.x + 1, at.y + 1};
        run.WaitPlace(at, "Right and Down");
        ExpectArtwork(client, run, tick, "after " + std::to_string(step) + " moves");
    }
}

// A click on the see-through band reaches the window beneath, where it was.
void ClickThrough(Client& client, const Options& options) {
    Run run(client, options);
    client.TakePresses();
    const Point band = run.At({300, kTickTop + 10});
    client.Click(band);
    const auto end = Clock::now() + Ms(3000);
    std::vector<Point> presses;
    while (presses.empty() && Clock::now() < end) {
        client.Pump(50);
        presses = client.TakePresses();
    }
    // Within the logical pixel clicked: a compositor may keep the pointer's
    // place in logical pixels (kwin reported 1314 for a press asked at 1313
    // at scale 2).
    const int slack = static_cast<int>(std::ceil(client.Scale())) - 1;
    Expect(presses.size() == 1 && std::abs(presses[0].x - band.x) <= slack &&
               std::abs(presses[0].y - band.y) <= slack,
           "the backdrop got " + std::to_string(presses.size()) + " presses, the first at " +
               (presses.empty() ? std::string("-") : Str(presses[0])) + ", not one at " +
               Str(band));
}

// The arrow keys move the window by one device pixel, ten with Shift;
// Ctrl moves the tick.
void Keys(Client& client, const Options& options) {
    Run run(client, options);
    Point at = run.place;
    struct Step {
        std::uint32_t key;
        std::vector<std::uint32_t> modifiers;
        int dx, dy;
        const char* name;
    };
    const Step steps[] = {
        {KEY_RIGHT, {}, 1, 0, "Right"},
        {KEY_DOWN, {}, 0, 1, "Down"},
        {KEY_RIGHT, {KEY_LEFTSHIFT}, 10, 0, "Shift+Right"},
        {KEY_UP, {KEY_LEFTSHIFT}, 0, -10, "Shift+Up"},
        {KEY_LEFT, {}, -1, 0, "Left"},
    };
    for (const Step& step : steps) {
        client.Chord(step.key, step.modifiers);
        at = {at.x + step.dx, at.y + step.dy};
        run.WaitPlace(at, step.name);
    }
    const int tick = Run::TickLeft(Screenshot(), run.place);
    Expect(tick > 0, "the tick in the band");
    client.Chord(KEY_RIGHT, {KEY_LEFTCTRL});
    run.WaitTick(tick + 1, "Ctrl+Right");
    client.Chord(KEY_RIGHT, {KEY_LEFTCTRL, KEY_LEFTSHIFT});
    run.WaitTick(tick + 11, "Ctrl+Shift+Right");
    client.Chord(KEY_LEFT, {KEY_LEFTCTRL});
    run.WaitTick(tick + 10, "Ctrl+Left");
}

// A held arrow key repeats at the compositor's rate after its delay, and
// stops at the release.
void KeyRepeat(Client& client, const Options& options) {
    Run run(client, options);
    const Point start = run.place;
    client.Hold(KEY_RIGHT);
    int seen = start.x;
    WaitScreen(
        client,
        [&](const Picture& s) {
            const auto box = RulerBox(s, client.PointerAt());
            if (box) seen = box->first.x;
            return box && seen >= start.x + 5;
        },
        "five repeats of a held Right");
    client.Release(KEY_RIGHT);
    // Where the repeats stopped, read twice with a compositor round trip
    // and two repeat periods at sway's default rate (25 a second) between.
    Point stopped;
    WaitScreen(
        client,
        [&](const Picture& s) {
            const auto box = RulerBox(s, client.PointerAt());
            if (!box) return false;
            const Point now = box->first;
            const bool still = now == stopped;
            stopped = now;
            if (!still) client.Pump(80);
            return still;
        },
        "the ruler to stop after the release");
    // Repeats the screen had not shown yet at the release may still land;
    // one that went on after it would have kept the wait above from ending.
    Expect(stopped.y == start.y && stopped.x >= seen,
           "the held Right, released with the ruler seen at x=" + std::to_string(seen) +
               ", moved it from " + Str(start) + " to " + Str(stopped));
}

// Dragged by the readout with the left button: the window follows the
// pointer's travel, and stays where the button is released.
void Drag(Client& client, const Options& options) {
    Run run(client, options);
    const Point start = run.place;
    client.MoveTo(run.At({262, 18}));
    client.Button(true);
    // Ten and six logical pixels a step: whole device pixels at 1 and 2,
    // halves at 1.25, which the program rounds once, at the end.
    const double s = client.Scale();
    for (int i = 0; i < 3; ++i)
        client.MoveBy(10 * s, 6 * s);
    client.Button(false);
    const Point end{start.x + static_cast<int>(std::lround(30 * s)),
                    start.y + static_cast<int>(std::lround(18 * s))};
    run.WaitPlace(end, "the drag");
    // A click on the bar after it is a click, not another drag.
    client.MoveBy(40, 0);
    client.Pump(100);
    run.WaitPlace(end, "the pointer moved on without a button");
}

// The box's face pixels on the screen, the cursor's left out.
std::size_t FaceCount(const Picture& s, Point pointer) {
    std::size_t n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            n += s.At(x, y) == kBoxFace &&
                 (std::abs(x - pointer.x) > 64 || std::abs(y - pointer.y) > 64);
    return n;
}

// The logo opens the info box, with the keyboard; Enter closes it.
void InfoBox(Client& client, const Options& options) {
    Run run(client, options);
    client.Click(run.At({60, 20}));
    WaitScreen(
        client, [&](const Picture& s) { return FaceCount(s, client.PointerAt()) > 5000; },
        "the info box");
    // Modal: the arrow key is the box's, the ruler stays.
    client.Chord(KEY_RIGHT);
    client.Chord(KEY_ENTER);
    WaitScreen(
        client, [&](const Picture& s) { return FaceCount(s, client.PointerAt()) == 0; },
        "the box to close");
    client.Park();
    run.WaitPlace(run.place, "the box closed");
    // The keyboard is the ruler's again.
    const Point before = run.place;
    client.Chord(KEY_RIGHT);
    run.WaitPlace({before.x + 1, before.y}, "Right after the box closed");
}

// The output's scale changes under the running ruler: it stays on the same
// device pixels, exact, at the new scale; and again on the way back.
void ScaleChange(Client& client, const Options& options) {
    Run run(client, options);
    const Point place = run.place;
    const int from = static_cast<int>(std::lround(client.Scale()));
    const int to = from == 1 ? 2 : 1;
    auto setScale = [&](int scale) {
        const std::string command = "swaymsg -q 'output * scale " + std::to_string(scale) + "'";
        Expect(std::system(command.c_str()) == 0,
               "swaymsg set the scale to " + std::to_string(scale));
        // The pointer keeps its logical place, which is elsewhere in device
        // pixels now: back to the corner.
        client.Park();
    };
    setScale(to);
    run.WaitPlace(place, "the scale went to " + std::to_string(to));
    WaitScreen(
        client,
        [&](const Picture& s) {
            // The scale's marks: the band's top rows, every pixel as on
            // the artwork, blended once.
            for (int y = kTickTop - 8; y < kTickTop; ++y)
                for (int x = 20; x < kWidth - 20; ++x) {
                    const std::uint32_t art = run.art.At(x, y);
                    const std::uint32_t shown = s.At(place.x + x, place.y + y);
                    if (art == kKey ? shown != kBackdrop : !Near(shown, Blended(art, kBackdrop)))
                        return false;
                }
            return true;
        },
        "the scale marks exact at scale " + std::to_string(to));
    setScale(from);
    run.WaitPlace(place, "the scale went back to " + std::to_string(from));
}

// The tip's pale yellow pixels on the screen.
std::size_t TipCount(const Picture& s) {
    constexpr std::uint32_t kTipBackground = 0xFFFFE1;
    std::size_t n = 0;
    for (std::uint32_t p : s.pixels)
        n += p == kTipBackground;
    return n;
}

// Resting on "Exit" brings its tip, a surface of its own that takes no
// input; leaving the ruler takes it away.
void Tooltips(Client& client, const Options& options) {
    Run run(client, options);
    client.MoveTo(run.At({515, 10}));
    WaitScreen(
        client, [](const Picture& s) { return TipCount(s) > 200; }, "the tip of Exit");
    client.Park();
    WaitScreen(
        client, [](const Picture& s) { return TipCount(s) == 0; }, "the tip to go");
    Expect(!run.program.Exited(), "the ruler runs on");
}

void ExitLabel(Client& client, const Options& options) {
    Run run(client, options);
    client.Click(run.At({515, 10}));
    const int status = WaitExit(run.program);
    Expect(status == 0, "exit code " + std::to_string(status) + " after Exit");
}

// The compositor ends (the session is over) under the running program: the
// connection is lost, and the program ends with 1, as an X11 program whose
// server has gone. The last case of a run, since the session goes with it.
// (A layer surface closed by the compositor ends the program with 0, but
// sway 1.7 cannot take its headless output away to close one: it fails to
// disable it.)
void CompositorGone(Client& client, const Options& options) {
    Run run(client, options);
    // swaymsg fails: sway goes before it answers.
    [[maybe_unused]] const int asked = std::system("swaymsg -q exit");
    const int status = WaitExit(run.program);
    Expect(status == 1, "exit code " + std::to_string(status) + " after the compositor ended");
}

const std::map<std::string, void (*)(Client&, const Options&)> kCases = {
    {"start-position", StartPosition},
    {"pixels", Pixels},
    {"moved-pixels", MovedPixels},
    {"fade", Fade},
    {"click-through", ClickThrough},
    {"keys", Keys},
    {"key-repeat", KeyRepeat},
    {"drag", Drag},
    {"info-box", InfoBox},
    {"scale-change", ScaleChange},
    {"tooltips", Tooltips},
    {"exit-label", ExitLabel},
    {"compositor-gone", CompositorGone},
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> cases;
    bool kwinInput = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc)
            options.assets = argv[++i];
        else if (std::strcmp(argv[i], "--screen-command") == 0 && i + 1 < argc)
            screenCommand = argv[++i];
        else if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc)
            kwinInput = std::strcmp(argv[++i], "kwin") == 0;
        else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            cases.push_back(argv[++i]);
        else {
            std::cerr << "wl_harness: unknown argument " << argv[i] << "\n";
            return 2;
        }
    }
    for (++i; i < argc; ++i)
        options.program.push_back(argv[i]);
    if (options.program.empty() || cases.empty()) {
        std::cerr << "usage: wl_harness --assets DIR --case NAME... -- PROGRAM [ARGS...]\n";
        return 2;
    }
    int failed = 0;
    try {
        Client client(kwinInput);
        std::cout << "output " << client.Mode().x << "x" << client.Mode().y << " at scale "
                  << client.Scale() << "\n";
        for (const std::string& name : cases) {
            const auto found = kCases.find(name);
            if (found == kCases.end()) {
                std::cerr << "unknown case " << name << "\n";
                return 2;
            }
            try {
                found->second(client, options);
                std::cout << "ok   " << name << "\n";
            } catch (const Failure& failure) {
                std::cout << "FAIL " << name << ": " << failure.what() << "\n";
                ++failed;
            }
        }
    } catch (const Failure& failure) {
        std::cout << "FAIL setting up: " << failure.what() << "\n";
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
