// A small PNG writer and reader for the front end's screenshots (8-bit RGB, zlib-compressed).
// The reader understands what the writer writes (and other 8-bit RGB/RGBA files without
// interlacing), which is what screenshot checks need.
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

// False (with `why`) when the file cannot be written.
bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string* why = nullptr);
// False (with `why`) for a missing file, a broken PNG, or a colour type other than RGB or RGBA.
bool read_png(const std::filesystem::path& file, RgbImage& image, std::string* why = nullptr);

} // namespace cw
