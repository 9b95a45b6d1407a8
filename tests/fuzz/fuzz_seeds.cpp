// Writes the fuzzers' starting corpora from the real data the program
// carries: the pictures wrapped as the description stores them, the icon
// file, and the expanded window description.
//
//   fuzz_seeds OUTDIR RULER.bmp TICK.bmp ICON.ico DESCRIPTION.dfm
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;
namespace fs = std::filesystem;

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The counted class name, the file's length as 32-bit little-endian, then
// the file.
Bytes AsPictureStream(const Bytes& bitmapFile) {
    const std::string name = "TBitmap";
    Bytes stream{static_cast<char>(name.size())};
    stream.insert(stream.end(), name.begin(), name.end());
    const auto length = static_cast<std::uint32_t>(bitmapFile.size());
    for (int shift = 0; shift < 32; shift += 8)
        stream.push_back(static_cast<char>(length >> shift));
    stream.insert(stream.end(), bitmapFile.begin(), bitmapFile.end());
    return stream;
}

// Every kind of value and a nested object, small enough to mutate quickly.
const char kSmallDescription[] = R"(object MainForm: TMainForm
  Left = -12
  ClientWidth = 20
  ClientHeight = 10
  Caption = 'It''s'#10'two'
  Font.Style = [fsBold]
  OnKeyDown = FormKeyDown
  object labelInfo: TLabel
    Caption = 'hi'
    Font.Height = -19
    OnClick = labelInfoClick
  end
  object Tick: TImage
    Picture.Data = {07544269746D6170}
  end
  object FadeTimer: TTimer
    Interval = 10
    OnTimer = FadeTimerTimer
  end
end
)";

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: fuzz_seeds OUTDIR RULER.bmp TICK.bmp ICON.ico DESCRIPTION.dfm\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        WriteAll(out / "picture" / "ruler", AsPictureStream(ReadAll(argv[2])));
        WriteAll(out / "picture" / "tick", AsPictureStream(ReadAll(argv[3])));
        WriteAll(out / "icon" / "UlmekRuler.ico", ReadAll(argv[4]));
        WriteAll(out / "description" / "MainUnit.dfm", ReadAll(argv[5]));
        WriteAll(out / "description" / "small.dfm",
                 Bytes(kSmallDescription, kSmallDescription + sizeof kSmallDescription - 1));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
