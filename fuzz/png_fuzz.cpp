// The desktop's PNG reader (textures, cursor images, video stills): the bytes are an image file.
// Every chunk's CRC would stop most mutations at the checksum test, so for inputs whose first byte
// is odd the CRCs are set right before reading and the mutated chunk contents reach the header,
// the chunk walk and the image data; even inputs are read as they are, wrong CRCs included.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/png/desktop_png.h"

namespace {

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void with_right_crcs(std::vector<std::uint8_t>& png) {
    for (size_t p = 8; p + 12 <= png.size();) {
        const std::uint32_t len = get32(&png[p]);
        if (len > png.size() - p - 12) return;
        const auto crc = static_cast<std::uint32_t>(crc32(0, &png[p + 4], len + 4));
        for (int i = 0; i < 4; ++i) png[p + 8 + len + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        p += 12 + size_t(len);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> png(data + 1, data + size);
    if (data[0] & 1) with_right_crcs(png);
    cw::RgbaImage image;
    std::string why;
    if (cw::decode_png_rgba(png.data(), png.size(), image, &why)) {
        // A decoded image has exactly its pixels.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
            __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap(); // every refusal says why
    }
    return 0;
}
