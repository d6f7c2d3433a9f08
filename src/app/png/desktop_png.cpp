/*
 * Writes RGB images as PNG and reads PNG files back, with zlib doing the deflate and the
 * checksums. Writing lays out unfiltered rows in memory, compresses them and wraps the result in
 * chunks. Reading loads the file, walks its chunks, joins the image data, inflates it row by row,
 * undoes each row's filter with the help of the row above and widens the pixels to RGBA. The RGB
 * reader takes the same path and then drops the alpha. Decoded pixels reach the caller's image
 * after the last check has passed.
 */
#include "app/png/desktop_png.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>

namespace cw {
namespace {

// PNG numbers are big-endian, whatever the machine: 258 is appended as 0, 0, 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Does no bounds check: the caller makes sure that four bytes are there.
std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The length counts the data alone, while the checksum covers type and data, so `start` is taken
// after the length is written. An empty chunk is thus 12 bytes: length, type and checksum.
void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. The tie order belongs to
// the format; another order would decode wrong pixels. With a = 10, b = 20, c = 12 the estimate is
// 18, the distances are 8, 2 and 6, and b is taken.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

} // namespace

// `pixels` must hold width * height * 3 bytes: the rows are copied by position without a check.
bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string* why) {
    // Each row: filter byte 0 (none), then the row's RGB bytes.
    const size_t row = static_cast<size_t>(image.width) * 3;
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.pixels.begin() + y * row, image.pixels.begin() + (y + 1) * row);
    }
    // The worst-case size gives compress2 enough room. It then sets packed_size to the bytes
    // really used, and the resize below cuts the rest.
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
    if (!f) {
        if (why) *why = "cannot write " + file.string();
        return false;
    }
    return true;
}

namespace {

// The raw rows of an image (each its filter byte and its bytes) as they come out of the deflate
// stream, one at a time: the whole raw image is never held.
class RowInflater {
public:
    // The packed bytes are pointed to, not copied, so the vector must outlive this object and stay
    // unchanged. The cast only suits zlib's field type; inflate does not write to its input.
    RowInflater(const std::vector<std::uint8_t>& packed, size_t row_bytes)
        : row_(row_bytes), ok_(inflateInit(&z_) == Z_OK) {
        z_.next_in = const_cast<Bytef*>(packed.data());
        z_.avail_in = static_cast<uInt>(packed.size());
    }
    ~RowInflater() {
        if (ok_) inflateEnd(&z_);
    }
    // A copy would share zlib's internal state, and both destructors would free it.
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;

    // The next raw row (filter byte first), or null when the stream ends early or is broken.
    const std::uint8_t* next() {
        if (!ok_ || ended_) return nullptr;
        // The same buffer is filled for each row, so a returned pointer holds its row only until
        // the next call.
        z_.next_out = row_.data();
        z_.avail_out = static_cast<uInt>(row_.size());
        // One inflate call may fill only part of the row, so it is repeated until no room is left.
        while (z_.avail_out > 0) {
            const int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (r != Z_OK) return nullptr; // broken data, a bad checksum, or no input left
        }
        // A stream that ends exactly with the row still yields that row; the call after it gives
        // null.
        return z_.avail_out == 0 ? row_.data() : nullptr;
    }
    // After the last row: empty when the stream ends there with a right checksum, else why not.
    std::string end() {
        if (!ok_) return "broken image data";
        // next() has already met the stream's end, where zlib compares the checksum.
        if (ended_) return {};
        // The rows can be complete while the end mark and checksum are still unread. Offering room
        // for one more byte makes zlib read on: a right ending leaves the byte unused, and surplus
        // data fills it.
        std::uint8_t extra = 0;
        z_.next_out = &extra;
        z_.avail_out = 1;
        const int r = inflate(&z_, Z_FINISH);
        if (r == Z_STREAM_END && z_.avail_out == 1) return {};
        return z_.avail_out == 0 ? "the image data goes on past the last row" : "broken image data (its end or checksum)";
    }

private:
    // Declared before ok_ and zeroed, because ok_'s initialiser calls inflateInit, which reads the
    // allocator and input fields.
    z_stream z_{};
    std::vector<std::uint8_t> row_;
    bool ok_ = false;
    bool ended_ = false;
};

struct Header {
    std::uint32_t width = 0, height = 0;
    // 3 or 4; also the distance in bytes from a byte to the same channel of the pixel on its left.
    int channels = 0;
};

// Reads the header's 13 bytes into `h`; the reason when the reader does not take the image.
std::string read_header(const std::uint8_t* body, Header& h) {
    // The caller has checked that the body is 13 bytes long.
    h.width = get32(body);
    h.height = get32(body + 4);
    if (h.width == 0 || h.height == 0) return "the image header gives no size";
    // With this limit a row has at most 8192 * 4 = 32768 bytes, and both sides fit an int later.
    if (h.width > kPngMaxSide || h.height > kPngMaxSide)
        return "the image is " + std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels; at most " +
               std::to_string(kPngMaxSide) + " x " + std::to_string(kPngMaxSide) + " is read";
    if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return "only 8-bit RGB or RGBA without interlacing is read";
    h.channels = body[9] == 2 ? 3 : 4;
    return {};
}

std::string too_large(std::uintmax_t bytes) {
    return "the file has " + std::to_string(bytes) + " bytes; at most " + std::to_string(kPngMaxFileBytes) + " are read";
}

// Bytes other than letters become '?', so a damaged file cannot put control characters into a
// message.
std::string chunk_name(const std::uint8_t* type) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(type[i]);
        name += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '?';
    }
    return name;
}

} // namespace

bool decode_png_rgba(const std::uint8_t* data, size_t size, RgbaImage& image, std::string* why) {
    auto fail = [&](const std::string& m) {
        if (why) *why = m;
        return false;
    };
    if (size > kPngMaxFileBytes) return fail(too_large(size));
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return fail("not a PNG file");
    // The chunks: each length checked against the bytes left and its type's size, each CRC
    // checked; the header first and once, the image data gathered, the end chunk required.
    Header h;
    std::vector<std::uint8_t> packed;
    bool ended = false;
    // `p` stands at the start of a chunk and never passes `size`, since each step is checked
    // against the bytes left; so size - p cannot wrap below zero.
    for (size_t p = 8; !ended;) {
        if (size - p < 12) return fail("the file is cut off after byte " + std::to_string(p) + " (no IEND chunk)");
        const std::uint32_t len = get32(data + p);
        const std::uint8_t* type = data + p + 4;
        const std::string name = chunk_name(type);
        // Compared before the body is touched. Subtracting 12 cannot wrap, as the test above found
        // at least that many bytes.
        if (len > 0x7fffffffu || len > size - p - 12)
            return fail("chunk " + name + " at byte " + std::to_string(p) + " claims " + std::to_string(len) +
                        " bytes; the file has " + std::to_string(size - p - 12) + " left");
        const std::uint8_t* body = type + 4;
        // The checksum starts at the type, hence len + 4; the limit on len keeps that sum within
        // 32 bits.
        if (static_cast<std::uint32_t>(crc32(0, type, len + 4)) != get32(body + len))
            return fail("chunk " + name + " at byte " + std::to_string(p) + " has a wrong checksum");
        const bool is_header = std::memcmp(type, "IHDR", 4) == 0;
        // Only the first chunk sits at byte 8, so one comparison catches both a missing and a
        // repeated header.
        if (is_header != (p == 8)) return fail(is_header ? "a second IHDR chunk" : "the first chunk is no IHDR");
        if (is_header) {
            if (len != 13) return fail("the IHDR chunk has " + std::to_string(len) + " bytes, not 13");
            if (std::string e = read_header(body, h); !e.empty()) return fail(e);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One deflate stream may be split over several IDAT chunks at any byte, so the parts
            // are joined before inflating.
            packed.insert(packed.end(), body, body + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (len != 0) return fail("the IEND chunk is not empty");
            ended = true;
        } else if (!(type[0] & 0x20) && std::memcmp(type, "PLTE", 4) != 0) {
            // An unknown chunk whose name starts in upper case is needed to read the image.
            return fail("chunk " + name + " is needed for the image and not read");
        }
        // Optional chunks and PLTE are skipped once their checksum is right. The 13-byte header at
        // byte 8 leads to 8 + 12 + 13 = 33.
        p += 12 + size_t(len);
    }
    if (packed.empty()) return fail("no image data (IDAT)");

    const size_t stride = size_t(h.width) * h.channels;
    // Deflate packs at most 1032 bytes into one: data too short for the size is refused before
    // the pixels are allocated, so a tiny file cannot ask for gigabytes.
    if ((stride + 1) * h.height / 1032 > packed.size())
        return fail("the image data is too short for " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                    " pixels");
    RgbaImage out;
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    // The fill gives RGB files their alpha, as the copy below then writes only three of the four
    // bytes.
    out.pixels.assign(size_t(h.width) * h.height * 4, 255);
    RowInflater rows(packed, stride + 1);
    // The format takes the row above the first one as zeros, so `prev` starts that way.
    std::vector<std::uint8_t> cur(stride), prev(stride, 0);
    const size_t channels = size_t(h.channels);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const std::uint8_t* src = rows.next();
        if (!src) return fail("broken image data (row " + std::to_string(y) + " of " + std::to_string(h.height) + ")");
        const int filter = src[0];
        if (filter > 4) return fail("unknown row filter " + std::to_string(filter) + " in row " + std::to_string(y));
        for (size_t i = 0; i < stride; ++i) {
            // a is the byte to the left, b the one above, c the one above left; left of the first
            // pixel they count as 0.
            const int a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
            int v = src[1 + i];
            switch (filter) {
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += paeth(a, b, c); break;
            default: break;
            }
            // Filters work modulo 256: 250 + 10 = 260 is stored as 4. The sums are made in int, so
            // the average in filter 3 loses no carry.
            cur[i] = static_cast<std::uint8_t>(v);
        }
        std::uint8_t* dst = &out.pixels[size_t(y) * h.width * 4];
        for (size_t x = 0; x < h.width; ++x)
            for (size_t k = 0; k < channels; ++k) dst[x * 4 + k] = cur[x * channels + k];
        // The finished row becomes the row above; the other buffer is fully overwritten in the
        // next pass.
        std::swap(cur, prev);
    }
    // Needed even when all rows came out, since the checksum follows them.
    if (std::string e = rows.end(); !e.empty()) return fail(e);
    image = std::move(out);
    return true;
}

bool read_png_rgba(const std::filesystem::path& file, RgbaImage& image, std::string* why) {
    auto fail = [&](const std::string& m) {
        if (why) *why = m;
        return false;
    };
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec) return fail("cannot read " + file.string());
    // Refused by its size alone, before a buffer of that size is allocated.
    if (bytes > kPngMaxFileBytes) return fail(too_large(bytes));
    std::ifstream f(file, std::ios::binary);
    std::vector<std::uint8_t> data(static_cast<size_t>(bytes));
    if (!f || !f.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return fail("cannot read " + file.string());
    return decode_png_rgba(data.data(), data.size(), image, why);
}

// Alpha is dropped, not blended, so a transparent pixel keeps its stored colour.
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
