// Reads the text of a video screen's overlay back from pixels: each glyph cell's 5 x 7 font pixels
// sampled at their centres and matched against the font. `ink(x, y)` says whether the frame is
// white at image coordinates (x, y) (continuous, origin top left, pixel i spans [i, i + 1)).
#pragma once

#include <cstring>
#include <string>

#include "app/common/video_frame.h"

namespace cw::test {

template <class Ink>
std::string read_overlay(const OverlayLayout& l, Ink ink) {
    static const char kChars[] = "0123456789:p| ";
    std::string text;
    for (int c = 0; c < kOverlayChars; ++c) {
        std::uint8_t rows[7] = {};
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (ink(l.text_x + c * l.cell + (gx + 0.5) * l.scale, l.text_y + (gy + 0.5) * l.scale))
                    rows[gy] |= std::uint8_t(0x10 >> gx);
        char found = '?';
        for (const char* k = kChars; *k; ++k)
            if (std::memcmp(glyph(*k), rows, 7) == 0) found = *k;
        text += found;
    }
    return text;
}

} // namespace cw::test
