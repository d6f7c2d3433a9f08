// The PNG reader on hand-made files: the row filters, and malformed files (short or long chunks,
// wrong checksums, huge sizes, cut or broken image data) that must each be refused with a reason
// and leave the image as it was, without reading past the bytes or allocating for a size the data
// cannot fill.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/png/desktop_png.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// Appends v most significant byte first, the order PNG uses for its integers: 0x01020304 becomes
// 01 02 03 04. The shift has to be signed, since the loop ends when it drops from 0 to -8.
void be32(Bytes& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

// A chunk with its length and CRC; `len` and `crc` overwrite them when given.
Bytes chunk(const char* type, const Bytes& data, long long len = -1, long long crc = -1) {
    Bytes out;
    // A negative `len` or `crc` means "use the true value". The parameters are long long so that
    // every 32-bit value, such as 0xfffffff0, can still be passed as an override without looking
    // negative.
    be32(out, len >= 0 ? static_cast<std::uint32_t>(len) : static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length field, so these two are joined
    // first. A chunk with a false `len` therefore still carries a matching CRC, and its length is
    // the only thing wrong with it.
    const Bytes body = Bytes(type, 4) + data;
    out += body;
    be32(out, crc >= 0 ? static_cast<std::uint32_t>(crc)
                       : static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}

// Builds the 13 data bytes of the header: width and height at 4 bytes each, then depth, colour
// type, compression method, filter method and interlace. Colour type 2 is RGB, 3 is palette and 6
// is RGBA; the two methods stay 0, the only value PNG defines.
Bytes ihdr(std::uint32_t w, std::uint32_t h, int colour = 2, int depth = 8, int interlace = 0) {
    Bytes d;
    be32(d, w), be32(d, h);
    d += static_cast<char>(depth), d += static_cast<char>(colour), d += '\0', d += '\0', d += static_cast<char>(interlace);
    return chunk("IHDR", d);
}

Bytes deflated(const Bytes& raw) {
    uLongf n = compressBound(raw.size());
    Bytes out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    // compressBound gives only an upper limit, and compress puts the real length into n. Without
    // the cut, the unused zero bytes would follow the zlib stream into the IDAT chunk.
    out.resize(n);
    return out;
}

const Bytes kSig = "\x89PNG\r\n\x1a\n";
const Bytes kEnd = chunk("IEND", "");

// A 2 x 1 RGB image, filter 0.
const Bytes kRaw2x1 = Bytes("\0\x01\x02\x03\x04\x05\x06", 7);
Bytes good_png() { return kSig + ihdr(2, 1) + chunk("IDAT", deflated(kRaw2x1)) + kEnd; }

// Gives each test a scratch directory named after the process id, so that test processes running
// side by side do not touch each other's files.
class PngFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("citywalk-png-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const Bytes& bytes) {
        const fs::path f = dir_ / "bild.png";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the path. Every call reuses the one name and replaces the
        // previous file.
        std::ofstream(f, std::ios::binary) << bytes;
        return f;
    }
    fs::path dir_;
};

TEST_F(PngFiles, EveryRowFilterIsUndone) {
    // 2 x 4 RGB: sub, up, average and Paeth, worked out by hand.
    const Bytes raw = Bytes("\x01\x0a\x14\x1e\x05\x05\x05", 7) + Bytes("\x02\x01\x01\x01\x02\x02\x02", 7) +
                      Bytes("\x03\0\0\0\0\0\0", 7) + Bytes("\x04\0\0\0\0\0\0", 7);
    RgbaImage img;
    std::string why;
    ASSERT_TRUE(read_png_rgba(write(kSig + ihdr(2, 4) + chunk("IDAT", deflated(raw)) + kEnd), img, &why)) << why;
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 4);
    // Rows 1 and 2 add the left pixel and the row above: 10 + 5 = 15, 10 + 1 = 11. Row 3 holds
    // zeros, so it shows the bare average, rounded down: 11 / 2 = 5, then (5 + 17) / 2 = 11. In
    // row 4 the Paeth predictor picks the byte above each time, which repeats row 3. Alpha is 255
    // throughout because the file has none.
    const std::vector<std::uint8_t> want = {10, 20, 30, 255, 15, 25, 35, 255, 11, 21, 31, 255, 17, 27, 37, 255,
                                            5,  10, 15, 255, 11, 18, 26, 255, 5,  10, 15, 255, 11, 18, 26, 255};
    EXPECT_EQ(img.pixels, want);
}

TEST_F(PngFiles, ImageDataSplitOverChunksAndAncillaryChunksAreRead) {
    const Bytes z = deflated(Bytes("\0\x01\x02\x03\x04\x07\x08\x09\x0a", 9)); // RGBA 2 x 1
    // The cut after 3 bytes falls inside the zlib stream, so neither IDAT can be inflated alone.
    // The lower-case first letter of tEXt marks a chunk that a reader may skip.
    const Bytes png = kSig + ihdr(2, 1, 6) + chunk("tEXt", "Comment\0x") + chunk("IDAT", z.substr(0, 3)) +
                      chunk("IDAT", z.substr(3)) + kEnd;
    RgbaImage img;
    std::string why;
    ASSERT_TRUE(read_png_rgba(write(png), img, &why)) << why;
    EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 7, 8, 9, 10}));
}

TEST_F(PngFiles, MalformedFilesAreRefusedWithAReasonAndLeaveTheImage) {
    const Bytes z = deflated(kRaw2x1);
    Bytes bad_crc = good_png();
    // The header's CRC starts at byte 29, after the 8-byte signature, 8 bytes of length and type,
    // and 13 of data.
    bad_crc[8 + 8 + 13] ^= 1; // the IHDR's CRC
    // A header chunk too short for its fields at the very end of a file whose size is a power of
    // two, so that reading its fields goes past the bytes read.
    const Bytes short_late_header = kSig + chunk("tEXt", Bytes(32, 'a')) + chunk("IHDR", "");
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // The signature (8) and the IHDR chunk (25) put the next chunk at byte 33. A cut at 40 leaves
    // 7 of the 8 bytes of its length and type; a cut at 45 leaves 4 data bytes. A zlib stream ends
    // in a 4-byte checksum, so dropping 2 bytes spoils the end but not the row.
    const Case cases[] = {
        {"empty", "", "not a PNG file"},
        {"signature only", kSig, "cut off"},
        {"short header", kSig + chunk("IHDR", "\0\0\0\x02\0\0\0\x01\x08") + chunk("IDAT", z) + kEnd, "not 13"},
        {"short header at the end", short_late_header, "first chunk is no IHDR"},
        {"long header", kSig + chunk("IHDR", Bytes(20, '\x01')) + kEnd, "not 13"},
        {"huge size", kSig + ihdr(0x7fffffff, 0x7fffffff) + chunk("IDAT", z) + kEnd, "at most 8192 x 8192"},
        {"size past the limit", kSig + ihdr(9000, 9000, 6) + chunk("IDAT", z) + kEnd, "at most 8192 x 8192"},
        {"width past 2^31", kSig + ihdr(0x80000001u, 1) + chunk("IDAT", z) + kEnd, "at most 8192"},
        {"zero height", kSig + ihdr(2, 0) + chunk("IDAT", z) + kEnd, "no size"},
        {"largest size, tiny data", kSig + ihdr(8192, 8192, 6) + chunk("IDAT", z) + kEnd, "too short for 8192 x 8192"},
        {"no header", kSig + chunk("IDAT", z) + kEnd, "first chunk is no IHDR"},
        {"two headers", kSig + ihdr(2, 1) + ihdr(2, 1) + chunk("IDAT", z) + kEnd, "second IHDR"},
        {"palette", kSig + ihdr(2, 1, 3) + chunk("IDAT", z) + kEnd, "only 8-bit RGB or RGBA"},
        {"16-bit", kSig + ihdr(2, 1, 2, 16) + chunk("IDAT", z) + kEnd, "only 8-bit RGB or RGBA"},
        {"interlaced", kSig + ihdr(2, 1, 2, 8, 1) + chunk("IDAT", z) + kEnd, "only 8-bit RGB or RGBA"},
        {"wrong header checksum", bad_crc, "IHDR at byte 8 has a wrong checksum"},
        {"chunk longer than the file", kSig + ihdr(2, 1) + chunk("IDAT", z, 1000), "IDAT at byte 33 claims 1000"},
        {"chunk length past 2^31", kSig + ihdr(2, 1) + chunk("IDAT", z, 0xfffffff0u) + kEnd, "claims"},
        {"image data cut off", kSig + ihdr(2, 1) + chunk("IDAT", z.substr(0, 4)) + kEnd, "broken image data (row 0"},
        {"image data without its checksum", kSig + ihdr(2, 1) + chunk("IDAT", z.substr(0, z.size() - 2)) + kEnd,
         "broken image data (its end or checksum)"},
        {"file cut in a chunk header", (kSig + ihdr(2, 1) + chunk("IDAT", z)).substr(0, 40), "cut off after byte 33"},
        {"file cut in the data", (kSig + ihdr(2, 1) + chunk("IDAT", z)).substr(0, 45), "claims"},
        {"no end chunk", kSig + ihdr(2, 1) + chunk("IDAT", z), "no IEND"},
        {"no image data", kSig + ihdr(2, 1) + kEnd, "no image data"},
        {"not zlib", kSig + ihdr(2, 1) + chunk("IDAT", "\x01\x02\x03\x04\x05\x06") + kEnd, "broken image data"},
        {"too few rows", kSig + ihdr(2, 2) + chunk("IDAT", z) + kEnd, "row 1 of 2"},
        {"more data than rows", kSig + ihdr(2, 1) + chunk("IDAT", deflated(kRaw2x1 + kRaw2x1)) + kEnd, "past the last row"},
        {"unknown filter", kSig + ihdr(2, 1) + chunk("IDAT", deflated(Bytes("\x05\1\2\3\4\5\6", 7))) + kEnd,
         "unknown row filter 5"},
        {"unknown critical chunk", kSig + ihdr(2, 1) + chunk("XYZW", "") + chunk("IDAT", z) + kEnd, "XYZW is needed"},
        {"non-empty end", kSig + ihdr(2, 1) + chunk("IDAT", z) + chunk("IEND", "x"), "IEND chunk is not empty"},
    };
    // 8 for the signature, 12 + 32 for the text chunk and 12 for the empty header.
    ASSERT_EQ(short_late_header.size(), 64u);
    for (const Case& c : cases) {
        // Starts from a recognisable image, so that a reader which changes its output before it
        // fails is noticed.
        RgbaImage img{1, 1, {9, 9, 9, 9}};
        std::string why;
        EXPECT_FALSE(read_png_rgba(write(c.bytes), img, &why)) << c.what;
        // Matching the reason shows that the file was refused for the defect under test and not
        // for some other one.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(img.width, 1) << c.what;
        EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{9, 9, 9, 9})) << c.what;
    }
    // The well-formed file the cases are made from is read.
    RgbaImage img;
    std::string why;
    EXPECT_TRUE(read_png_rgba(write(good_png()), img, &why)) << why;
}

TEST_F(PngFiles, AMissingOrOversizedFileIsRefusedBeforeReading) {
    std::string why;
    RgbaImage img;
    EXPECT_FALSE(read_png_rgba(dir_ / "fehlt.png", img, &why));
    EXPECT_NE(why.find("fehlt.png"), std::string::npos) << why;
    const fs::path big = write(good_png());
    // The file grows to one byte past the limit while its start remains a valid PNG.
    fs::resize_file(big, kPngMaxFileBytes + 1); // sparse: nothing is written
    EXPECT_FALSE(read_png_rgba(big, img, &why));
    EXPECT_NE(why.find("at most 300000000"), std::string::npos) << why;
}

} // namespace
} // namespace cw
