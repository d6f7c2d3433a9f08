/*
 * Builds the picture a video screen shows in place of decoded video. load_still picks the clip's
 * still or falls back to the neutral frame, and VideoFrame takes the result through set_still. It
 * keeps two images of equal size: still_ stays untouched, and frame_ is the copy that is drawn on.
 * update then repaints only the overlay box, darkening it from still_ and stamping the clock's
 * glyphs over it, so set_still has to come first for there to be a picture.
 */
#include "app/common/video_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "scene/assets.h"

namespace cw {

std::string still_name(const std::string& clip) {
    if (clip.empty()) return {};
    const size_t slash = clip.rfind('/');
    // In "a.b/clip" the dot at 1 lies before the slash at 3, so the result is "a.b/clip.png". In
    // "videos/.mp4" the dot at 7 is the file name's first character, and the name becomes
    // "videos/.mp4.png".
    const size_t dot = clip.rfind('.');
    // A dot in a folder name or at the start of the file name is no extension.
    const bool has_extension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    return (has_extension ? clip.substr(0, dot) : clip) + ".png";
}

namespace {

// Replaces size and pixels completely, so it also clears whatever a failed read left in out.
void neutral_frame(RgbaImage& out) {
    out.width = kNeutralFrameWidth;
    out.height = kNeutralFrameHeight;
    out.pixels.resize(size_t(out.width) * out.height * 4);
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        out.pixels[i] = kNeutralFrameColor[0];
        out.pixels[i + 1] = kNeutralFrameColor[1];
        out.pixels[i + 2] = kNeutralFrameColor[2];
        out.pixels[i + 3] = 255;
    }
}

} // namespace

// Whatever the result, out ends up holding an image that can be shown. why may be null and is
// written only for unusable.
StillSource load_still(const std::filesystem::path& assets_root, const std::string& clip, RgbaImage& out,
                       std::string* why) {
    const std::string name = still_name(clip);
    if (name.empty()) {
        neutral_frame(out);
        return StillSource::none;
    }
    // Checked before the join, because an absolute name on the right of the path's / operator
    // would replace assets_root.
    if (!is_safe_relative_name(name)) {
        if (why) *why = "the name leaves the assets folder";
        neutral_frame(out);
        return StillSource::unusable;
    }
    const std::filesystem::path file = assets_root / name;
    std::error_code ec;
    // The error_code form does not throw; a lookup that fails returns false and counts as no
    // still.
    if (!std::filesystem::exists(file, ec)) {
        neutral_frame(out);
        return StillSource::none;
    }
    std::string reason;
    if (!read_png_rgba(file, out, &reason) || out.width <= 0 || out.height <= 0) {
        if (why) *why = reason.empty() ? "the image is empty" : reason;
        neutral_frame(out);
        return StillSource::unusable;
    }
    return StillSource::file;
}

int format_clock(int seconds, char (&out)[8]) {
    // The upper limit of 59999 seconds prints as "999:59", six characters and the terminator,
    // which fits the eight of out. %02d is only a minimum width, so 6000 seconds give "100:00".
    seconds = std::clamp(seconds, 0, 999 * 60 + 59);
    return std::snprintf(out, sizeof out, "%02d:%02d", seconds / 60, seconds % 60);
}

// The result points into static tables: it stays valid and must not be freed.
const std::uint8_t* glyph(char c) {
    static constexpr std::uint8_t kDigits[10][7] = {
        {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}, // 0
        {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}, // 1
        {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}, // 2
        {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}, // 3
        {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}, // 4
        {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}, // 5
        {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}, // 6
        {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}, // 7
        {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}, // 8
        {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}, // 9
    };
    static constexpr std::uint8_t kColon[7] = {0, 0b01100, 0b01100, 0, 0b01100, 0b01100, 0};
    static constexpr std::uint8_t kSpace[7] = {0, 0, 0, 0, 0, 0, 0};
    static constexpr std::uint8_t kPlay[7] = {0b10000, 0b11000, 0b11100, 0b11110, 0b11100, 0b11000, 0b10000};
    static constexpr std::uint8_t kPause[7] = {0b11011, 0b11011, 0b11011, 0b11011, 0b11011, 0b11011, 0b11011};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    switch (c) {
    case ':': return kColon;
    case ' ': return kSpace;
    case 'p': return kPlay;
    case '|': return kPause;
    default: return nullptr;
    }
}

// For the 320 x 180 neutral frame: scale 3, cell 18, pad and margin 6, text 123 x 21. The panel
// spans x 6 to 141 and y 141 to 174, and the text starts at (12, 147).
OverlayLayout overlay_layout(int width, int height) {
    OverlayLayout l;
    // The digits stand about a ninth of the frame high, whatever the still's size.
    l.scale = std::max(1, height / 60);
    l.cell = 6 * l.scale;
    const int pad = 2 * l.scale, margin = 2 * l.scale;
    // A cell is five glyph columns and one gap; the gap after the last glyph is not counted.
    const int text_w = kOverlayChars * l.cell - l.scale, text_h = 7 * l.scale;
    // The panel is clamped to the frame because update indexes pixels by it. The text origin is
    // not: at height 10 text_y is -1, so update clips the text itself.
    l.x0 = std::clamp(margin, 0, width);
    l.x1 = std::clamp(margin + text_w + 2 * pad, 0, width);
    l.y1 = std::clamp(height - margin, 0, height);
    l.y0 = std::clamp(height - margin - text_h - 2 * pad, 0, height);
    l.text_x = margin + pad;
    l.text_y = height - margin - pad - text_h;
    return l;
}

void VideoFrame::set_still(RgbaImage still) {
    still_ = std::move(still);
    // update computes its offsets from width and height, so a buffer of another size must not get
    // through.
    if (still_.width <= 0 || still_.height <= 0 || still_.pixels.size() != size_t(still_.width) * still_.height * 4) {
        still_ = {};
        neutral_frame(still_);
    }
    frame_ = still_;
    layout_ = overlay_layout(frame_.width, frame_.height);
    // Shown seconds are never negative, so -1 matches none, even if the play state is unchanged.
    second_ = -1; // the next update draws
}

bool VideoFrame::update(double time, bool playing) {
    const int second = std::clamp(int(std::floor(std::max(0.0, time))), 0, 999 * 60 + 59);
    if (second == second_ && playing == playing_) return false;
    second_ = second;
    playing_ = playing;

    // The mark, a space and mm:ss; past 99 minutes the minutes take the space ("p100:00").
    char clock[8];
    const int n = format_clock(second, clock);
    char text[kOverlayChars] = {playing ? 'p' : '|', ' '};
    // Aligned right: five characters fill places 2 to 6 and keep the space, six fill 1 to 6.
    for (int i = 0; i < n; ++i) text[kOverlayChars - n + i] = clock[i];

    const int w = frame_.width;
    const OverlayLayout& l = layout_;
    // The panel: the still darkened, so the white digits read on any picture.
    for (int y = l.y0; y < l.y1; ++y)
        for (int x = l.x0; x < l.x1; ++x) {
            const size_t i = (size_t(y) * w + x) * 4;
            // Reading from still_ rather than frame_ wipes the previous digits and keeps the
            // darkening from adding up: 200 becomes 80 on every redraw.
            for (int k = 0; k < 3; ++k) frame_.pixels[i + k] = std::uint8_t(still_.pixels[i + k] * 2 / 5);
            frame_.pixels[i + 3] = 255;
        }
    for (int c = 0; c < kOverlayChars; ++c) {
        // Never null here: text holds just a mark, a space, digits and a colon.
        const std::uint8_t* g = glyph(text[c]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                if (!(g[gy] & (0x10 >> gx))) continue;
                // Each lit font pixel becomes a square of scale x scale image pixels.
                for (int sy = 0; sy < l.scale; ++sy)
                    for (int sx = 0; sx < l.scale; ++sx) {
                        const int x = l.text_x + c * l.cell + gx * l.scale + sx, y = l.text_y + gy * l.scale + sy;
                        // Drops text outside the panel, which on a very small still could lie
                        // outside the buffer.
                        if (x < l.x0 || x >= l.x1 || y < l.y0 || y >= l.y1) continue;
                        const size_t i = (size_t(y) * w + x) * 4;
                        frame_.pixels[i] = frame_.pixels[i + 1] = frame_.pixels[i + 2] = 255;
                    }
            }
    }
    return true;
}

} // namespace cw
