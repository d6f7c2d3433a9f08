// A small PNG writer and reader on zlib: screenshots are written as 8-bit RGB; the reader takes
// 8-bit RGB and RGBA files without interlacing (the screenshots, the game's textures and cursor
// images) and refuses palette, grey, 16-bit and interlaced ones with a reason.
#pragma once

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

// False (with `why`) when the file cannot be written.
bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string* why = nullptr);
// False (with `why`) for a missing file, a broken PNG, or a colour type other than RGB or RGBA.
bool read_png(const std::filesystem::path& file, RgbImage& image, std::string* why = nullptr);
bool read_png_rgba(const std::filesystem::path& file, RgbaImage& image, std::string* why = nullptr);

} // namespace cw
