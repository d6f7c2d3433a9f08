#include "app/desktop/desktop_video.h"

#include "app/desktop/gl.h"

#include <algorithm>
#include <system_error>

#include "core/log.h"
#include "engine/media/video.h"
#include "scene/assets.h"

namespace cw {

VideoScreens::~VideoScreens() {
    for (auto& s : screens_)
        if (s->id) glDeleteTextures(1, &s->id);
}

void VideoScreens::sweep() {
    for (size_t i = 0; i < screens_.size();) {
        if (screens_[i]->player) {
            ++i;
            continue;
        }
        if (screens_[i]->id) glDeleteTextures(1, &screens_[i]->id);
        screens_.erase(screens_.begin() + std::ptrdiff_t(i));
    }
}

// Reads the still for the player's clip (reporting a missing clip or a broken still once) and
// uploads the whole frame.
void VideoScreens::prepare(Screen& s, const VideoPlayer& player) {
    s.clip = player.clip;
    if (!s.clip.empty() && reported_.insert(s.clip).second) {
        std::error_code ec;
        if (!is_safe_relative_name(s.clip))
            log::warning("Desktop: video clip " + s.clip + " is not played: the name leaves the assets folder");
        else if (!std::filesystem::is_regular_file(root_ / s.clip, ec))
            log::warning("Desktop: video clip " + s.clip + " is missing; its screen shows the still and the time");
        else
            log::info("Desktop: no video decoder for " + s.clip + "; its screen shows the still and the time");
    }
    RgbaImage still;
    std::string why;
    if (load_still(root_, s.clip, still, &why) == StillSource::unusable && reported_.insert(still_name(s.clip)).second)
        log::warning("Desktop: video still " + still_name(s.clip) + " is not used: " + why);
    s.frame.set_still(std::move(still));
    s.frame.update(player.time(), player.is_playing());

    const RgbaImage& img = s.frame.image();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (!s.id) glGenTextures(1, &s.id);
    glBindTexture(GL_TEXTURE_2D, s.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows top first, as the renderer expects of every texture.
    // sRGB texels as the still has them: the 3D view works in linear light and encodes once.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // No mipmaps: the overlay's box is replaced once a second and would need them rebuilt.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

unsigned VideoScreens::texture(const VideoPlayer& player) {
    Screen* s = nullptr;
    for (auto& candidate : screens_)
        if (candidate->player.get() == &player) {
            s = candidate.get();
            break;
        }
    if (!s) {
        screens_.push_back(std::make_unique<Screen>());
        s = screens_.back().get();
        s->player = Handle<const VideoPlayer>(&player);
        prepare(*s, player);
        return s->id;
    }
    if (s->clip != player.clip) {
        prepare(*s, player);
        return s->id;
    }
    if (!s->frame.update(player.time(), player.is_playing())) return s->id;

    // Only the overlay's box changed: upload those rows of it.
    const RgbaImage& img = s->frame.image();
    const OverlayLayout& l = s->frame.layout();
    if (l.x1 <= l.x0 || l.y1 <= l.y0) return s->id;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, s->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, img.width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, l.x0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, l.y0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, l.x0, l.y0, l.x1 - l.x0, l.y1 - l.y0, GL_RGBA, GL_UNSIGNED_BYTE,
                    img.pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return s->id;
}

} // namespace cw
