// Which backend a Linux session gets. No native types: the program's entry
// includes it.
#pragma once

#include "../Platform.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tk {

enum class Backend { X11, Wayland };

// ULMEK_BACKEND=x11 or =wayland forces a backend; anything else leaves the
// choice to the session.
std::optional<Backend> ForcedBackend(const char* value);

// Wayland where the compositor offers a layer shell, which the ruler needs
// to stay on top and be placed; X11 (through Xwayland on a Wayland
// session without one) everywhere else.
Backend SessionBackend(std::optional<Backend> forced, bool waylandDisplaySet,
                       bool layerShellOffered);

// The backend the session offers, chosen as above; throws, as every
// backend's creation does, when the window system cannot be reached.
std::unique_ptr<Platform> CreateSessionPlatform();

} // namespace tk
