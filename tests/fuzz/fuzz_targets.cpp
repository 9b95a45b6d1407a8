/*
 * Feeds raw bytes to the toolkit's readers for form descriptions, picture streams and icon files,
 * and returns the message of the reader's own error, or nothing when the input was read whole. An
 * exception of another type passes through to the caller, where a fuzzer or a replay counts it as
 * a finding. The description takes a detour through a global: DescriptionRefusal sets
 * probeDescription, FormClassOf builds the form's class from it, and LoadForm fills a probe form
 * by that class. The void functions at the end are for the fuzzer and drop the message.
 */
#include "fuzz/fuzz_targets.h"

#include "toolkit/Application.h"
#include "toolkit/FormReader.h"
#include "toolkit/Streams.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <memory>
#include <span>

namespace fuzz {

// A view, not a copy: the bytes belong to whoever set it and must outlive the load. Set it before
// FormClassOf runs, which reads it on each call.
std::string_view probeDescription;

} // namespace fuzz

template <> const tk::FormClass& tk::FormClassOf<fuzz::TProbeForm>() {
    using F = fuzz::TProbeForm;
    // Rebuilt for every input: the description is the input.
    static std::unique_ptr<tk::PublishedClass<F>> published;
    // Each call destroys the class made by the one before, so a reference kept from an earlier
    // call dangles.
    published = std::make_unique<tk::PublishedClass<F>>(
        "TMainForm", fuzz::probeDescription,
        std::initializer_list<tk::PublishedClass<F>::Field>{
            tk::PublishedField("Ruler", &F::Ruler),
            tk::PublishedField("Tick", &F::Tick),
            tk::PublishedField("XPManifest1", &F::XPManifest1),
            tk::PublishedField("FadeTimer", &F::FadeTimer),
            tk::PublishedField("labelMeasured", &F::labelMeasured),
            tk::PublishedField("labelInfo", &F::labelInfo),
            tk::PublishedField("labelClose", &F::labelClose),
            tk::PublishedField("labelLeft", &F::labelLeft),
            tk::PublishedField("labelFastLeft", &F::labelFastLeft),
            tk::PublishedField("labelFastRight", &F::labelFastRight),
            tk::PublishedField("labelRight", &F::labelRight),
        },
        std::initializer_list<tk::PublishedClass<F>::Method>{
            tk::PublishedMethod("FormKeyDown", &F::Key),
            tk::PublishedMethod("RulerMouseDown", &F::Mouse),
            tk::PublishedMethod("labelInfoClick", &F::Notify),
            tk::PublishedMethod("labelCloseClick", &F::Notify),
            tk::PublishedMethod("FadeTimerTimer", &F::Notify),
            tk::PublishedMethod("labelFastLeftMouseDown", &F::Mouse),
            tk::PublishedMethod("labelLeftMouseDown", &F::Mouse),
            tk::PublishedMethod("labelRightMouseDown", &F::Mouse),
            tk::PublishedMethod("labelFastRightMouseDown", &F::Mouse),
        });
    return *published;
}

namespace fuzz {
namespace {

std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

} // namespace

Refusal DescriptionRefusal(const std::uint8_t* data, std::size_t size) {
    // The loader measures labels and starts timers through the application;
    // a fresh one for each input keeps the inputs apart.
    tk::headless::Desktop desktop;
    tk::TApplication app(std::make_unique<tk::headless::HeadlessPlatform>(desktop));
    probeDescription = {reinterpret_cast<const char*>(data), size};
    // Declared after the application, so it is destroyed first, while the application still
    // exists.
    TProbeForm form;
    try {
        tk::LoadForm(form, tk::FormClassOf<TProbeForm>());
    } catch (const tk::EReadError& error) {
        return error.what();
    }
    return std::nullopt;
}

Refusal PictureRefusal(const std::uint8_t* data, std::size_t size) {
    try {
        // The picture itself is dropped; only whether the read throws matters.
        tk::ReadBitmapStream(Bytes(data, size));
    } catch (const tk::EInvalidGraphic& error) {
        return error.what();
    }
    return std::nullopt;
}

Refusal IconRefusal(const std::uint8_t* data, std::size_t size) {
    try {
        tk::ReadIconFile(Bytes(data, size));
    } catch (const tk::EInvalidGraphic& error) {
        return error.what();
    }
    return std::nullopt;
}

void LoadDescription(const std::uint8_t* data, std::size_t size) {
    DescriptionRefusal(data, size);
}

void ReadPicture(const std::uint8_t* data, std::size_t size) {
    PictureRefusal(data, size);
}

void ReadIcon(const std::uint8_t* data, std::size_t size) {
    IconRefusal(data, size);
}

} // namespace fuzz
