// The inputs the fuzzers once found, replayed in every build, and what a
// description that cannot be loaded does to the whole program.
#include "fuzz/fuzz_targets.h"

#include "toolkit/Application.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every input saved under found/<target>/<name>, and what its reader must make
// of it: read whole, or refused with exactly this message. A finding goes in
// with its line here. The picture and icon fuzzers have found nothing yet, so
// they have no folder; an empty folder is a mistake (git would not even keep
// it).
struct Finding {
    std::string_view target;
    std::string_view name;
    const char* refusal; // null: read whole
};

// Heights past 4096 pixels are refused: -2^31 overflowed where it was negated,
// and two billion asked the font system for glyphs that size.
const Finding kFindings[] = {
    {"description", "font-height-int-min",
     "Error reading labelInfo.Font.Height: Invalid property value"},
    {"description", "font-height-two-billion",
     "Error reading labelInfo.Font.Height: Invalid property value"},
};

struct Target {
    std::string_view name;
    fuzz::Refusal (*read)(const std::uint8_t*, std::size_t);
};

const Target kTargets[] = {
    {"description", fuzz::DescriptionRefusal},
    {"picture", fuzz::PictureRefusal},
    {"icon", fuzz::IconRefusal},
};

const fs::path kFound = ULMEK_FUZZ_FOUND;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path PathOf(const Finding& finding) {
    return kFound / finding.target / finding.name;
}

bool IsTarget(const std::string& name) {
    for (const Target& target : kTargets)
        if (target.name == name) return true;
    return false;
}

TEST(FuzzReplayTest, EveryFoundInputHasItsVerdictAndEveryVerdictItsInput) {
    ASSERT_TRUE(fs::is_directory(kFound)) << kFound;
    std::set<std::string> listed;
    for (const Finding& finding : kFindings)
        listed.insert(std::string(finding.target) + "/" + std::string(finding.name));
    std::set<std::string> saved;
    for (const auto& folder : fs::directory_iterator(kFound)) {
        const std::string target = folder.path().filename().string();
        ASSERT_TRUE(folder.is_directory() && IsTarget(target))
            << folder.path() << " is not the folder of a fuzzer";
        EXPECT_FALSE(fs::is_empty(folder.path())) << folder.path() << " holds no input";
        for (const auto& input : fs::directory_iterator(folder.path()))
            saved.insert(target + "/" + input.path().filename().string());
    }
    EXPECT_EQ(saved, listed) << "a saved input without its verdict, or a verdict without its input";
}

TEST(FuzzReplayTest, FoundInputsGetTheirVerdictFromTheReader) {
    for (const Finding& finding : kFindings) {
        const Target* target = nullptr;
        for (const Target& t : kTargets)
            if (t.name == finding.target) target = &t;
        ASSERT_NE(target, nullptr) << finding.target;
        // Only the reader's own error may end a read; anything else is a
        // finding again.
        try {
            const std::string bytes = ReadAll(PathOf(finding));
            const fuzz::Refusal refusal =
                target->read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            if (finding.refusal == nullptr)
                EXPECT_EQ(refusal, std::nullopt) << PathOf(finding);
            else
                EXPECT_EQ(refusal, std::optional<std::string>(finding.refusal)) << PathOf(finding);
        } catch (const std::exception& error) {
            ADD_FAILURE() << PathOf(finding) << ": " << error.what();
        }
    }
}

struct Outcome {
    int exitCode = -1;
    std::string boxCaption;
    std::string boxText;
    int windowsCreated = 0;
};

// The program's start with the probe form built from description.
Outcome StartWith(const std::string& description) {
    tk::headless::Desktop desktop;
    Outcome outcome;
    desktop.Then([&] {
        if (const tk::headless::Dialog* box = desktop.OpenDialog()) {
            outcome.boxCaption = box->request.Caption;
            outcome.boxText = box->request.Text;
        }
        desktop.DialogClickOk();
    });
    fuzz::probeDescription = description;
    outcome.exitCode =
        tk::RunProgram([&] { return std::make_unique<tk::headless::HeadlessPlatform>(desktop); },
                       [] {
                           tk::Application->SetTitle("UlmekRuler");
                           fuzz::TProbeForm* form = nullptr;
                           tk::Application->CreateForm(form);
                           tk::Application->Run();
                       });
    outcome.windowsCreated = desktop.CallCount(tk::headless::Op::NewWindow);
    return outcome;
}

TEST(FuzzReplayTest, DescriptionThatCannotBeLoadedShowsTheErrorBoxAndExitsWithOne) {
    const std::string head =
        "object MainForm: TMainForm\n  ClientWidth = 534\n  ClientHeight = 64\n";
    struct Case {
        std::string description;
        std::string message;
    };
    // The parser names the line it stopped on, the property reader the
    // component and property it was reading.
    std::vector<Case> cases = {
        {head, "Line 4: 'end' expected"},
        {head +
             "  object Ruler: TImage\n    Picture.Data = {07544269746D61700A000000}\n  end\nend\n",
         "Error reading Ruler.Picture.Data: Picture: length does not match the data"},
        {head + "  Caption = 'open\nend\n", "Line 4: Unterminated string"},
        {head + "  object Ruler: TWidget\n  end\nend\n", "Class TWidget not found"},
        {head + "  AlphaBlendValue = 999\nend\n",
         "Error reading MainForm.AlphaBlendValue: Invalid property value"},
        {head + "  object labelInfo: TLabel\n    Font.Height = -2147483648\n  end\nend\n",
         "Error reading labelInfo.Font.Height: Invalid property value"},
    };
    for (const Finding& finding : kFindings)
        if (finding.target == "description" && finding.refusal != nullptr)
            cases.push_back({ReadAll(PathOf(finding)), finding.refusal});
    for (const Case& c : cases) {
        const Outcome outcome = StartWith(c.description);
        EXPECT_EQ(outcome.exitCode, 1) << c.description.substr(0, 200);
        EXPECT_EQ(outcome.boxCaption, "UlmekRuler");
        EXPECT_EQ(outcome.boxText, c.message) << c.description.substr(0, 200);
        EXPECT_EQ(outcome.windowsCreated, 0) << "no window is made for a form that failed";
    }
}

} // namespace
