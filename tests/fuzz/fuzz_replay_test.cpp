// The inputs the fuzzers once found, replayed in every build, and what a
// description that cannot be loaded does to the whole program.
#include "fuzz/fuzz_targets.h"

#include "toolkit/Application.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> Found(const std::string& target) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(ULMEK_FUZZ_FOUND) / target;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    return files;
}

TEST(FuzzReplayTest, FoundInputsEndInTheReadersOwnError) {
    using Reader = void (*)(const std::uint8_t*, std::size_t);
    const std::pair<const char*, Reader> targets[] = {
        {"description", fuzz::LoadDescription}, {"picture", fuzz::ReadPicture}, {"icon", fuzz::ReadIcon}};
    for (const auto& [target, read] : targets)
        for (const fs::path& input : Found(target)) {
            const std::string bytes = ReadAll(input);
            EXPECT_NO_THROW(read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
                << input;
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
    outcome.exitCode = tk::RunProgram(
        [&] { return std::make_unique<tk::headless::HeadlessPlatform>(desktop); },
        [] {
            tk::Application->SetTitle("UlmekRuler");
            fuzz::TProbeForm* form = nullptr;
            tk::Application->CreateForm(form);
            tk::Application->Run();
        });
    outcome.windowsCreated = desktop.CallCount("NewWindow");
    return outcome;
}

TEST(FuzzReplayTest, DescriptionThatCannotBeLoadedShowsTheErrorBoxAndExitsWithOne) {
    const std::string head = "object MainForm: TMainForm\n  ClientWidth = 534\n  ClientHeight = 64\n";
    struct Case {
        std::string description;
        std::string message;
    };
    std::vector<Case> cases = {
        {head, "'end' expected"},
        {head + "  object Ruler: TImage\n    Picture.Data = {07544269746D61700A000000}\n  end\nend\n",
         "Picture: length does not match the data"},
        {head + "  Caption = 'open\nend\n", "Unterminated string"},
        {head + "  object Ruler: TWidget\n  end\nend\n", "Class TWidget not found"},
        {head + "  AlphaBlendValue = 999\nend\n", "Invalid property value"},
        {head + "  object labelInfo: TLabel\n    Font.Height = -2147483648\n  end\nend\n",
         "Error reading labelInfo.Font.Height: Invalid property value"},
    };
    for (const fs::path& input : Found("description")) cases.push_back({ReadAll(input), ""});
    for (const Case& c : cases) {
        const Outcome outcome = StartWith(c.description);
        EXPECT_EQ(outcome.exitCode, 1) << c.description.substr(0, 200);
        EXPECT_EQ(outcome.boxCaption, "UlmekRuler");
        EXPECT_NE(outcome.boxText.find(c.message), std::string::npos)
            << outcome.boxText << " / wanted " << c.message;
        EXPECT_EQ(outcome.windowsCreated, 0) << "no window is made for a form that failed";
    }
}

} // namespace
