// A small PNG writer and reader on zlib: screenshots are written as 8-bit RGB; the reader takes
// 8-bit RGB and RGBA files without interlacing (the screenshots, the game's textures and cursor
// images) and refuses palette, grey, 16-bit and interlaced ones with a reason. Any bytes are safe
// to read: every chunk length and checksum is checked, images are at most 8192 x 8192 pixels and
// the image data must be long enough for the size before the pixels are allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cw {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // rows top to bottom, 3 bytes a pixel
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // rows top to bottom, 4 bytes a pixel (RGB files get alpha 255)
};

// The largest image side and file the reader takes (an 8192 x 8192 RGBA image is 256 MB).
inline constexpr std::uint32_t kPngMaxSide = 8192;
inline constexpr std::size_t kPngMaxFileBytes = 300'000'000;

// False (with `why`) when the file cannot be written.
bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string* why = nullptr);
// False (with `why`) for a missing file, a broken PNG, or a colour type other than RGB or RGBA.
bool read_png(const std::filesystem::path& file, RgbImage& image, std::string* why = nullptr);
// `why` gives the reason without the file's name (the callers name it). On failure `image` is
// left as it was.
bool read_png_rgba(const std::filesystem::path& file, RgbaImage& image, std::string* why = nullptr);
// The same on bytes in memory.
bool decode_png_rgba(const std::uint8_t* data, std::size_t size, RgbaImage& image, std::string* why = nullptr);

} // namespace cw
