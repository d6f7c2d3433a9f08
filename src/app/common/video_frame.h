// What a video screen shows without a decoder: the clip's still (the image named like the clip with
// ".png") or a neutral dark frame, with the playback time drawn over its bottom left corner as mm:ss
// behind a play or pause mark, in a built-in 5 x 7 pixel font. The picture is redrawn only when the
// shown second or the play state changes, into buffers that keep their size: no allocation once the
// still is set. No GL here; the desktop uploads the changed box (desktop_video.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/png/desktop_png.h"

namespace cw {

// The still of a clip: its name with ".png" for its extension ("videos/superblock.mp4" ->
// "videos/superblock.png"; a name without an extension gets ".png" added). Empty for no clip.
std::string still_name(const std::string& clip);

enum class StillSource {
    file,     // the still file
    none,     // no still file (or no clip): the neutral frame
    unusable, // a still that cannot be read, or a clip name that leaves the assets folder: the neutral frame
};

// The neutral frame's size and colour.
constexpr int kNeutralFrameWidth = 320, kNeutralFrameHeight = 180;
constexpr std::uint8_t kNeutralFrameColor[3] = {28, 30, 36};

// Fills `out` with the clip's still under `assets_root`, or with the neutral frame; `why` says
// what is wrong with an unusable still.
StillSource load_still(const std::filesystem::path& assets_root, const std::string& clip, RgbaImage& out,
                       std::string* why = nullptr);

// "mm:ss" for whole seconds, minutes counting on past 59 ("75:00"), at most "999:59"; negative
// reads as 0. Writes a terminated string into `out` and returns its length.
int format_clock(int seconds, char (&out)[8]);

// The 5 x 7 glyph of a digit, ':', ' ', the play mark 'p' (a triangle) or the pause mark '|'
// (two bars): seven rows top to bottom, bit 4 the leftmost column. Null for other characters.
const std::uint8_t* glyph(char c);

// Where the overlay sits in a frame of `width` x `height` pixels (origin top left): a panel in the
// bottom left corner holding `chars` glyph cells of 6 x 7 font pixels, each font pixel `scale`
// image pixels square.
struct OverlayLayout {
    int scale = 1;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the panel, x1 and y1 exclusive, inside the frame
    int text_x = 0, text_y = 0;         // the first cell's top left
    int cell = 6;                       // a cell's width in image pixels
};
// The overlay text is the mark, a space and mm:ss: "p 12:34".
constexpr int kOverlayChars = 7;
OverlayLayout overlay_layout(int width, int height);

class VideoFrame {
public:
    // Takes the still; an empty image becomes the neutral frame. The next update() redraws.
    void set_still(RgbaImage still);
    // Redraws the overlay for `time` seconds (floored to the shown second) and the play state when
    // either differs from what is shown; true when the pixels changed.
    bool update(double time, bool playing);

    const RgbaImage& image() const { return frame_; }
    const OverlayLayout& layout() const { return layout_; }
    int shown_second() const { return second_; }
    bool shown_playing() const { return playing_; }

private:
    RgbaImage still_, frame_;
    OverlayLayout layout_;
    int second_ = -1;
    bool playing_ = false;
};

} // namespace cw
