// The video screen's picture without a decoder: the still lookup, the mm:ss overlay read back from
// the pixels, and redrawing only when the shown second or the play state changes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "app/common/video_frame.h"
#include "app/overlay_reader.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// A still whose every pixel differs from its neighbours, so a misplaced copy shows.
RgbaImage pattern(int w, int h) {
    RgbaImage img{w, h, {}};
    // The casts wrap modulo 256, so x = 86 gives red 2. Red and green are both 255 only at x = 85,
    // y = 51 in these sizes, where blue is 136: the still has no white pixel that could pass for
    // ink.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.pixels.insert(img.pixels.end(), {std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x + y), 255});
    return img;
}

std::string shown_text(const VideoFrame& f) {
    const RgbaImage& img = f.image();
    // The reader asks for points in image coordinates. Each is truncated to the pixel holding it,
    // and only pure white counts as ink, which a darkened panel pixel cannot reach (255 * 2 / 5 =
    // 102).
    return test::read_overlay(f.layout(), [&](double x, double y) {
        const std::uint8_t* p = &img.pixels[(size_t(y) * img.width + size_t(x)) * 4];
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    });
}

TEST(VideoFrame, TheFontTellsEveryCharacterApart) {
    std::set<std::string> seen;
    for (char c : std::string("0123456789:p| ")) {
        // A space must have a glyph too; null is kept for characters outside the font.
        ASSERT_NE(glyph(c), nullptr) << c;
        // The length 7 is given explicitly because a blank glyph row is a zero byte, which would
        // end a C string early. A repeated bitmap makes insert return false.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(glyph(c)), 7)).second) << c;
    }
    EXPECT_EQ(glyph('x'), nullptr);
}

TEST(VideoFrame, OverlayShowsTheMarkAndTheTimeAsMinutesAndSeconds) {
    struct Case {
        double time;
        bool playing;
        const char* text;
        int second;
    };
    // Fractions are cut, not rounded: 0.999 stays at 00:00 and 754.5 is 12 * 60 + 34. From 100
    // minutes on, the third digit takes the place of the space after the mark. Negative times
    // clamp to 0, huge ones to 999 * 60 + 59 = 59999.
    for (const Case& c : {Case{0, true, "p 00:00", 0}, {0.999, false, "| 00:00", 0}, {59.99, true, "p 00:59", 59},
                          {60, false, "| 01:00", 60}, {754.5, true, "p 12:34", 754}, {3599, true, "p 59:59", 3599},
                          {4500, false, "| 75:00", 4500}, {6000, true, "p100:00", 6000}, {-3, true, "p 00:00", 0},
                          {1e9, false, "|999:59", 59999}}) {
        // A new frame for each case makes its first update draw, whatever the second.
        VideoFrame f;
        f.set_still(pattern(320, 180));
        ASSERT_TRUE(f.update(c.time, c.playing));
        EXPECT_EQ(shown_text(f), c.text) << "at " << c.time;
        EXPECT_EQ(f.shown_second(), c.second) << "at " << c.time;
    }
}

TEST(VideoFrame, OnlyThePanelDiffersFromTheStillAndItIsTheStillDarkenedOrWhiteInk) {
    for (auto [w, h] : {std::pair{320, 180}, {64, 36}, {4, 3}}) { // the last is smaller than the panel
        const RgbaImage still = pattern(w, h);
        VideoFrame f;
        f.set_still(still);
        ASSERT_TRUE(f.update(83, true));
        const OverlayLayout& l = f.layout();
        // The panel's bounds are half open and clipped to the image; an empty panel is allowed, as
        // the 4 x 3 still may leave no room for one.
        ASSERT_TRUE(l.x0 >= 0 && l.x1 <= w && l.y0 >= 0 && l.y1 <= h && l.x0 <= l.x1 && l.y0 <= l.y1) << w;
        if (w >= 64) {
            EXPECT_LT(l.x0, w / 10) << "the panel sits at the left";
            EXPECT_GT(l.y1, h - h / 10) << "the panel sits at the bottom";
            EXPECT_EQ(shown_text(f), "p 01:23");
        }
        int ink = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &f.image().pixels[(size_t(y) * w + x) * 4];
                const std::uint8_t* s = &still.pixels[(size_t(y) * w + x) * 4];
                const bool inside = x >= l.x0 && x < l.x1 && y >= l.y0 && y < l.y1;
                if (!inside) {
                    // All four bytes are compared here, so alpha must survive as well.
                    ASSERT_EQ(std::memcmp(p, s, 4), 0) << "outside the panel at " << x << "," << y;
                } else if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                    ++ink;
                } else {
                    // Integer division after the multiplication: 200 becomes 80, 204 becomes 81.
                    for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], s[k] * 2 / 5) << "panel at " << x << "," << y;
                }
            }
        // Without this a panel that is darkened but carries no text would pass the loop.
        if (w >= 64) EXPECT_GT(ink, 0);
    }
}

TEST(VideoFrame, RedrawsOnlyWhenTheShownSecondOrThePlayStateChanges) {
    VideoFrame f;
    f.set_still(pattern(320, 180));
    // Taken after the still is set, so the later comparison covers the updates alone: they must
    // draw into the same allocation.
    const std::uint8_t* buffer = f.image().pixels.data();
    EXPECT_TRUE(f.update(8.2, true));
    // 8.2 and 8.9 both show second 8, so nothing is redrawn.
    EXPECT_FALSE(f.update(8.9, true)) << "the same second";
    EXPECT_TRUE(f.update(9.0, true));
    EXPECT_TRUE(f.update(9.0, false)) << "paused";
    EXPECT_FALSE(f.update(9.5, false));
    EXPECT_TRUE(f.update(1.0, false)) << "seeked back";
    EXPECT_EQ(f.image().pixels.data(), buffer) << "the frame keeps its buffer";
    // No ink of an earlier time is left over: the same as drawing 00:01 paused afresh.
    VideoFrame fresh;
    fresh.set_still(pattern(320, 180));
    fresh.update(1.0, false);
    EXPECT_EQ(f.image().pixels, fresh.image().pixels);
    // A new still redraws at the next update even at the same second.
    f.set_still(pattern(320, 180));
    EXPECT_TRUE(f.update(1.0, false));
}

TEST(VideoFrame, FindsTheStillNamedLikeTheClipOrFallsBackToTheNeutralFrame) {
    // Only the last extension of the file name is replaced. A dot in a folder name or at the start
    // of the name is no extension, and an empty clip gives an empty name.
    for (auto [clip, still] : {std::pair{"videos/superblock.mp4", "videos/superblock.png"}, {"clip", "clip.png"},
                               {"a.b/clip", "a.b/clip.png"}, {"videos/.versteckt", "videos/.versteckt.png"},
                               {"film.tar.gz", "film.tar.png"}, {"", ""}})
        EXPECT_EQ(still_name(clip), still) << clip;

    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("citywalk-still-" + std::to_string(::getpid()));
    fs::create_directories(root / "videos");
    RgbImage png{2, 1, {10, 20, 30, 40, 50, 60}};
    ASSERT_TRUE(write_png(root / "videos" / "da.png", png));
    std::ofstream(root / "videos" / "kaputt.png") << "no png";

    auto neutral = [](const RgbaImage& img) {
        if (img.width != kNeutralFrameWidth || img.height != kNeutralFrameHeight) return false;
        for (size_t i = 0; i < img.pixels.size(); i += 4)
            if (img.pixels[i] != kNeutralFrameColor[0] || img.pixels[i + 1] != kNeutralFrameColor[1] ||
                img.pixels[i + 2] != kNeutralFrameColor[2] || img.pixels[i + 3] != 255)
                return false;
        return true;
    };
    // One image serves all the loads below, so each fallback must also replace the size and pixels
    // left by the load before it.
    RgbaImage img;
    std::string why;
    EXPECT_EQ(load_still(root, "videos/da.mp4", img, &why), StillSource::file);
    EXPECT_EQ(img.width, 2);
    // The RGB file comes back as RGBA with an opaque alpha added to each pixel.
    EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    // A still that does not exist and an empty clip both count as none, not as an error.
    for (const char* clip : {"videos/fehlt.mp4", ""}) {
        EXPECT_EQ(load_still(root, clip, img, &why), StillSource::none) << clip;
        EXPECT_TRUE(neutral(img)) << clip;
    }
    // A file that is no PNG, a path climbing out of the root and an absolute path are told apart
    // from a missing still, and each must give a reason.
    for (const char* clip : {"videos/kaputt.mp4", "../videos/da.mp4", "/etc/passwd"}) {
        // Cleared so that a reason from the previous clip cannot satisfy the check.
        why.clear();
        EXPECT_EQ(load_still(root, clip, img, &why), StillSource::unusable) << clip;
        EXPECT_FALSE(why.empty()) << clip;
        EXPECT_TRUE(neutral(img)) << clip;
    }
    fs::remove_all(root);
}

} // namespace
} // namespace cw
