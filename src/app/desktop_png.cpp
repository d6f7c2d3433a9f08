/*
 * Encodes and decodes a small subset of PNG in memory, with zlib doing the compression and the
 * CRC. Writing turns the pixels into unfiltered rows, deflates them in one go and wraps the result
 * in three chunks behind the signature. Reading walks the chunks, joins the compressed pieces,
 * inflates them and undoes the row filters into RGBA; the RGB reader runs the same path and drops
 * alpha. Failures return false, with a reason where the caller passed a string for it.
 */
#include "app/desktop_png.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace cw {
namespace {

// PNG stores integers with the high byte first, so the shifts run from 24 down to 0 whatever the
// machine's own order: 0x01020304 goes out as 1, 2, 3, 4.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Reads four bytes at p, so the caller must have checked that they exist. The bytes are widened
// before shifting because a plain int would overflow on a high first byte.
std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The length counts the data alone, while the CRC covers type and data but not the length. That is
// why `start` is taken after the length has been written.
void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Picks the neighbour (left, above, above left) nearest to a + b - c. Ties go to a, then b, and
// that order is part of the format. With a=10, b=20, c=12, p is 18, the distances are 8, 2 and 6,
// and b wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

} // namespace

bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string* why) {
    // Each row: filter byte 0 (none), then the row's RGB bytes.
    const size_t row = static_cast<size_t>(image.width) * 3;
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        // The pixel vector must hold width * height * 3 bytes, since the iterators are computed
        // from the sizes without a check.
        raw.insert(raw.end(), image.pixels.begin() + y * row, image.pixels.begin() + (y + 1) * row);
    }
    // Goes in as the capacity of the buffer and comes back from compress2 as the bytes really
    // used; the resize below cuts the spare tail off before it can reach the IDAT chunk.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        if (why) *why = "compression failed";
        return false;
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> out(kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A file that could not be opened also ends up here, as writing to a failed stream leaves it
    // failed.
    if (!f) {
        if (why) *why = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool read_png_rgba(const std::filesystem::path& file, RgbaImage& image, std::string* why) {
    auto fail = [&](const std::string& m) {
        if (why) *why = m;
        return false;
    };
    std::ifstream f(file, std::ios::binary);
    if (!f) return fail("cannot read " + file.string());
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) return fail("not a PNG file");
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> packed;
    // Length, type and CRC take 12 bytes around the data. A 13-byte header chunk at offset 8
    // therefore puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t p = 8; p + 12 <= data.size();) {
        const std::uint32_t len = get32(&data[p]);
        if (p + 12 + len > data.size()) return fail("truncated chunk");
        const char* type = reinterpret_cast<const char*>(&data[p + 4]);
        const std::uint8_t* body = &data[p + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            width = static_cast<int>(get32(body));
            height = static_cast<int>(get32(body + 4));
            if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[12] != 0)
                return fail("only 8-bit RGB or RGBA without interlacing is read");
            channels = body[9] == 2 ? 3 : 4;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One zlib stream may be split over several IDAT chunks at arbitrary bytes, so the
            // pieces are joined first and inflated together.
            packed.insert(packed.end(), body, body + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        p += 12 + len;
    }
    if (width <= 0 || height <= 0) return fail("no image header");
    const size_t stride = static_cast<size_t>(width) * channels;
    // The inflated size is known beforehand: each row has its filter byte plus the stride. A
    // stream that yields fewer bytes is refused below, as is one that does not fit.
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        raw_size != raw.size())
        return fail("broken image data");
    // The row above the first one counts as zeros, which `prev` supplies for y = 0.
    std::vector<std::uint8_t> cur(stride), prev(stride, 0);
    image.width = width;
    image.height = height;
    // Filling with 255 gives RGB files their opaque alpha, because the copy below writes just the
    // channels the file has.
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = &raw[y * (stride + 1)];
        const int filter = src[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= size_t(channels) ? cur[i - channels] : 0, b = prev[i],
                      c = i >= size_t(channels) ? prev[i - channels] : 0;
            int v = src[1 + i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += paeth(a, b, c); break;
            default: return fail("unknown row filter");
            }
            // Filter sums wrap modulo 256: a stored 250 with a predictor of 10 gives 260, kept as
            // 4.
            cur[i] = static_cast<std::uint8_t>(v);
        }
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k)
                image.pixels[(static_cast<size_t>(y) * width + x) * 4 + k] = cur[x * channels + k];
        // The finished row becomes the one above for the next pass; the old buffer is overwritten
        // in full.
        std::swap(cur, prev);
    }
    return true;
}

// Alpha is discarded, not blended, so transparent pixels keep their stored colour.
bool read_png(const std::filesystem::path& file, RgbImage& image, std::string* why) {
    RgbaImage rgba;
    if (!read_png_rgba(file, rgba, why)) return false;
    image.width = rgba.width;
    image.height = rgba.height;
    image.pixels.resize(static_cast<size_t>(rgba.width) * rgba.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(rgba.width) * rgba.height; i < n; ++i)
        for (int k = 0; k < 3; ++k) image.pixels[i * 3 + k] = rgba.pixels[i * 4 + k];
    return true;
}

} // namespace cw
