// Video screens on the desktop: a texture per live VideoPlayer whose object has a MeshRenderer,
// showing the clip's still with the playback time (video_frame.h; there is no decoder). A texture
// is uploaded when its screen first shows and then only the overlay's box, and only when the shown
// second or the play state changes. A clip file that is missing is reported once, naming it.
// GL stays inside desktop_video.cpp.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/common/video_frame.h"
#include "core/handle.h"

namespace cw {

class VideoPlayer;

class VideoScreens {
public:
    VideoScreens() = default;
    ~VideoScreens(); // needs the GL context current
    VideoScreens(const VideoScreens&) = delete;
    VideoScreens& operator=(const VideoScreens&) = delete;

    void set_root(std::filesystem::path root) { root_ = std::move(root); }
    // The texture that shows `player` now (updated when its second or play state changed).
    unsigned texture(const VideoPlayer& player);
    // Drops the screens of destroyed players (call once a frame, before drawing).
    void sweep();
    size_t screen_count() const { return screens_.size(); }

private:
    struct Screen {
        Handle<const VideoPlayer> player;
        std::string clip; // the clip the still was made for
        VideoFrame frame;
        unsigned id = 0;
    };
    void prepare(Screen& s, const VideoPlayer& player);

    std::filesystem::path root_ = "assets";
    std::vector<std::unique_ptr<Screen>> screens_;
    std::unordered_set<std::string> reported_; // clips and stills already reported
};

} // namespace cw
