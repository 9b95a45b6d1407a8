// What each fuzzer feeds its input to. Malformed data may only ever end in
// the reader's own error (EReadError, EInvalidGraphic), which the program
// shows in its error box before it exits with code 1; anything else that
// escapes, and every crash, hang or leak, is a finding.
#pragma once

#include "toolkit/Forms.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

// What a reader makes of an input: nothing when it reads the input whole,
// else the message of the reader's own error. Any other exception goes
// through.
using Refusal = std::optional<std::string>;

// The window description, parsed and loaded into a form.
Refusal DescriptionRefusal(const std::uint8_t* data, std::size_t size);
// A picture as the description stores it.
Refusal PictureRefusal(const std::uint8_t* data, std::size_t size);
// The application icon file.
Refusal IconRefusal(const std::uint8_t* data, std::size_t size);

// The same, as the fuzzers call them.
void LoadDescription(const std::uint8_t* data, std::size_t size);
void ReadPicture(const std::uint8_t* data, std::size_t size);
void ReadIcon(const std::uint8_t* data, std::size_t size);

// A form class of the fuzzers' own with the ruler's component and handler
// names, so that the real description loads whole and its mutations reach
// every property reader.
class TProbeForm : public tk::TForm {
  public:
    tk::TImage* Ruler = nullptr;
    tk::TImage* Tick = nullptr;
    tk::TXPManifest* XPManifest1 = nullptr;
    tk::TTimer* FadeTimer = nullptr;
    tk::TLabel* labelMeasured = nullptr;
    tk::TLabel* labelInfo = nullptr;
    tk::TLabel* labelClose = nullptr;
    tk::TLabel* labelLeft = nullptr;
    tk::TLabel* labelFastLeft = nullptr;
    tk::TLabel* labelFastRight = nullptr;
    tk::TLabel* labelRight = nullptr;

    void Notify(tk::TObject*) {}
    void Key(tk::TObject*, tk::Word&, tk::TShiftState) {}
    void Mouse(tk::TObject*, tk::TMouseButton, tk::TShiftState, int, int) {}
};

// The description TProbeForm is built from.
extern std::string_view probeDescription;

} // namespace fuzz
