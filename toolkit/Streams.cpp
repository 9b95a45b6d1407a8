/*
 * Decodes little-endian picture data into pixel arrays with the top row first. Each reader walks
 * its bytes with a bounds-checked cursor, accepts a narrow set of header values, and copies rows
 * out in reverse because they are stored bottom-up. Input that breaks a rule ends in
 * EInvalidGraphic, so a caller gets a complete picture or none. The stream reader unwraps its
 * envelope and hands the rest to the bitmap file reader; the icon reader shares the header and
 * size checks with it.
 */
#include "Streams.h"

#include <string>
#include <string_view>

namespace tk {
namespace {

// Far larger than any picture the program carries; stops a forged header
// from asking for gigabytes.
constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

// A cursor over borrowed bytes: the data behind the span must outlive the reader. pos_ stays at or
// below the size because Take checks before it advances, so the subtractions in Take and Remaining
// cannot wrap.
class ByteReader {
  public:
    ByteReader(std::span<const std::uint8_t> bytes, const char* what)
        : bytes_(bytes), what_(what) {}

    std::span<const std::uint8_t> Take(std::size_t count) {
        // Compared with what is left rather than by adding to pos_, which a huge count could
        // overflow.
        if (count > bytes_.size() - pos_) Fail("truncated");
        const auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }
    std::uint8_t U8() { return Take(1)[0]; }
    // Low byte first: the bytes 42 4D give 0x4D42.
    std::uint16_t U16() {
        const auto b = Take(2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t U32() {
        const auto b = Take(4);
        // Widened before shifting: a byte of 0x80 or more moved up 24 bits as an int would run
        // into the sign bit.
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    [[noreturn]] void Fail(const std::string& why) const {
        throw EInvalidGraphic(std::string(what_) + ": " + why);
    }

  private:
    std::span<const std::uint8_t> bytes_;
    const char* what_;
    std::size_t pos_ = 0;
};

struct InfoHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
};

// Consumes exactly the 40 bytes it demands: 4 + 4 + 4 + 2 + 2 + 4 read and 20 skipped. Width and
// height come back unchecked, so callers run CheckSize before sizing anything by them.
InfoHeader ReadInfoHeader(ByteReader& in) {
    if (in.U32() != 40) in.Fail("unsupported header");
    InfoHeader info;
    info.width = in.I32();
    info.height = in.I32();
    if (in.U16() != 1) in.Fail("planes must be 1");
    info.bitCount = in.U16();
    if (in.U32() != 0) in.Fail("compressed pictures are not supported");
    in.Take(20); // image size, resolution, colour counts: not needed
    return info;
}

// Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, and (72 + 31) / 32
// * 4 gives 12 bytes, not 9.
std::size_t RowStride(int width, int bitsPerPixel) {
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

// Takes 64-bit values so that the product of two 32-bit sizes cannot overflow. A negative height,
// which marks a top-down bitmap, is refused here.
void CheckSize(const ByteReader& in, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width * height > kMaxPixels) in.Fail("bad dimensions");
}

} // namespace

TBitmap ReadBitmapFile(std::span<const std::uint8_t> file) {
    ByteReader in(file, "Bitmap");
    if (in.U16() != 0x4D42) in.Fail("not a bitmap file");
    in.Take(8); // file size and reserved words: the header below decides
    const std::uint32_t pixelOffset = in.U32();
    const InfoHeader info = ReadInfoHeader(in);
    CheckSize(in, info.width, info.height);
    if (info.bitCount != 24) in.Fail("only 24-bit pictures are supported");
    // 54 is the 14-byte file header plus the 40-byte header just read, so pixels cannot overlap
    // them. The upper bound keeps the subtraction below from wrapping.
    if (pixelOffset < 54 || pixelOffset > file.size()) in.Fail("bad pixel offset");

    const std::size_t stride = RowStride(info.width, 24);
    if (stride * static_cast<std::size_t>(info.height) > file.size() - pixelOffset)
        in.Fail("truncated");
    TBitmap bitmap;
    bitmap.Width = info.width;
    bitmap.Height = info.height;
    bitmap.Pixels.resize(static_cast<std::size_t>(info.width) * info.height);
    TColor* out = bitmap.Pixels.data();
    for (int y = 0; y < info.height; ++y) {
        // Stored bottom-up.
        const std::uint8_t* bgr = file.data() + pixelOffset + stride * (info.height - 1 - y);
        // The row pointer is worked out afresh for each y, so the padding at a row's end is
        // skipped.
        for (int x = 0; x < info.width; ++x, bgr += 3)
            *out++ = static_cast<TColor>(bgr[2]) << 16 | static_cast<TColor>(bgr[1]) << 8 | bgr[0];
    }
    return bitmap;
}

TBitmap ReadBitmapStream(std::span<const std::uint8_t> stream) {
    ByteReader in(stream, "Picture");
    const std::uint8_t nameLength = in.U8();
    const auto name = in.Take(nameLength);
    if (std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) != "TBitmap")
        in.Fail("unknown picture class");
    const std::uint32_t length = in.U32();
    // An exact match: trailing bytes are refused just as missing ones are.
    if (length != in.Remaining()) in.Fail("length does not match the data");
    return ReadBitmapFile(in.Take(length));
}

std::vector<TIconImage> ReadIconFile(std::span<const std::uint8_t> file) {
    ByteReader in(file, "Icon");
    if (in.U16() != 0 || in.U16() != 1) in.Fail("not an icon file");
    const std::uint16_t count = in.U16();
    if (count == 0) in.Fail("no images");
    std::vector<TIconImage> images;
    for (std::uint16_t i = 0; i < count; ++i) {
        in.Take(8); // width, height, colours, reserved, planes, bits: the image header decides
        const std::uint32_t size = in.U32();
        const std::uint32_t offset = in.U32();
        // The offset is tested first, so the subtraction cannot wrap; a sum of offset and size
        // could.
        if (offset > file.size() || size > file.size() - offset) in.Fail("entry out of bounds");
        ByteReader image(file.subspan(offset, size), "Icon image");
        const InfoHeader info = ReadInfoHeader(image);
        // The height counts the colour and the mask halves together.
        CheckSize(image, info.width, info.height / 2);
        if (info.height % 2 != 0) image.Fail("bad height");
        if (info.bitCount != 32) image.Fail("only 32-bit images are supported");
        // An image 32 rows high is stored with a height of 64.
        const int height = info.height / 2;
        // Four bytes a pixel need no row padding: 16 by 16 takes 1024 bytes. The mask that follows
        // is left unread, as transparency comes from the alpha byte.
        const auto pixels = image.Take(static_cast<std::size_t>(info.width) * height * 4);
        TIconImage decoded{info.width, height, {}};
        decoded.Argb.resize(static_cast<std::size_t>(info.width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < info.width; ++x) {
                const std::uint8_t* bgra =
                    pixels.data() + 4 * (static_cast<std::size_t>(height - 1 - y) * info.width + x);
                decoded.Argb[static_cast<std::size_t>(y) * info.width + x] =
                    static_cast<std::uint32_t>(bgra[3]) << 24 |
                    static_cast<std::uint32_t>(bgra[2]) << 16 |
                    static_cast<std::uint32_t>(bgra[1]) << 8 | bgra[0];
            }
        images.push_back(std::move(decoded));
    }
    return images;
}

} // namespace tk
