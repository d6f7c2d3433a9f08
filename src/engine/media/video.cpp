/*
 * Keeps a video's playback time without any work per frame: a base time plus the game time passed
 * since it was taken. Play, Pause and seeking each fold the time so far into a new base, while the
 * queries work the current time out on demand and apply the end or the loop. Because nothing runs
 * when a clip ends, the playing flag stays set past the end, and is_playing() is what tells
 * whether it still plays.
 */
#include "engine/media/video.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/log.h"
#include "core/world.h"
#include "scene/assets.h"
#include "scene/reflect_build.h"

namespace cw {

double VideoPlayer::now() const {
    return game_object().world().clock().time();
}

double VideoPlayer::raw_time() const {
    // With a base of 4 taken at game time 100, the result at game time 103 is 7. It can run past
    // the length.
    return playing_ ? base_ + (now() - started_at_) : base_;
}

bool VideoPlayer::is_playing() const {
    if (!playing_) return false;
    // A non-looping clip of known length ends by itself.
    return length <= 0 || isLooping || raw_time() < length;
}

double VideoPlayer::time() const {
    const double t = raw_time();
    if (length <= 0) return t;
    // At length 10 a raw time of 23 reads as 3 when looping and as 10 when not.
    if (isLooping) return std::fmod(t, double(length));
    return std::min(t, double(length));
}

void VideoPlayer::Play() {
    if (!is_active_and_enabled()) {
        log::warning("VideoPlayer on " + game_object().path() + ": cannot play while inactive or disabled");
        return;
    }
    // Asks the method and not the flag, so a clip that has run out can be played again although
    // its flag is still set.
    if (is_playing()) return;
    double t = time();
    if (length > 0 && !isLooping && t >= length) t = 0; // played to the end: from the start again
    base_ = t;
    started_at_ = now();
    playing_ = true;
}

void VideoPlayer::Pause() {
    play_when_enabled_ = false;
    if (!playing_) return;
    // The time has to be taken while the flag is still set; afterwards raw_time() would give the
    // old base and the stretch just played would be lost.
    base_ = time();
    playing_ = false;
}

void VideoPlayer::Stop() {
    Pause();
    base_ = 0;
}

void VideoPlayer::set_time(double seconds) {
    seconds = std::max(0.0, seconds);
    if (length > 0) seconds = std::min(seconds, double(length));
    base_ = seconds;
    // Restarts the count from the new base, so a playing clip goes on from there. While paused
    // this has no effect, as Play takes its own start.
    started_at_ = now();
}

void VideoPlayer::set_playing(bool playing) {
    if (!playing) return Pause();
    if (is_active_and_enabled()) Play();
    else play_when_enabled_ = true;
}

void VideoPlayer::on_enable() {
    if (play_when_enabled_) {
        play_when_enabled_ = false;
        Play();
    }
}

void VideoPlayer::on_disable() {
    // A disabled player stands where it was and plays on when it is enabled again.
    const bool was_playing = is_playing();
    Pause();
    // Pause clears this flag, so it is set afterwards from the state read before. A clip that had
    // already ended does not start again on enabling.
    play_when_enabled_ = was_playing;
}

std::string video_clip_problem(const AssetStore& assets, const std::string& clip) {
    if (clip.empty()) return {};
    if (!is_safe_relative_name(clip))
        return "\"" + clip + "\" is not a file name under the assets folder; refused, the player keeps time without a picture";
    const std::filesystem::path file = assets.file(clip);
    // Opening the file tests that it can be read; whether it can be decoded is not checked.
    if (file.empty() || !std::ifstream(file, std::ios::binary))
        return "no readable video file \"" + clip + "\" under the assets folder; the player keeps time without a picture";
    return {};
}

namespace {
// A clip named in a scene is checked as it is read, so the line names file, object and field; the
// name is kept either way.
bool read_video_clip(std::string& clip, const nlohmann::json& j, LoadContext& ctx) {
    // False only when the value is no string the codec accepts; a problem with the file is
    // reported and the field still counts as read.
    if (!FieldCodec<std::string>::read(clip, j, ctx)) return false;
    const std::string problem = video_clip_problem(ctx.world().assets(), clip);
    if (!problem.empty()) ctx.error(problem);
    return true;
}
} // namespace

void register_video(TypeRegistry& registry) {
    registry.component<VideoPlayer>("VideoPlayer")
        .field_with(CW_MEMBER(VideoPlayer, clip), read_video_clip, FieldCodec<std::string>::print)
        .field(CW_MEMBER(VideoPlayer, length))
        .field(CW_MEMBER(VideoPlayer, isLooping))
        .property<bool>(
            "isPlaying", [](const VideoPlayer& v) { return v.is_playing(); },
            [](VideoPlayer& v, bool playing) { v.set_playing(playing); })
        .property<double>(
            "time", [](const VideoPlayer& v) { return v.time(); },
            [](VideoPlayer& v, double t) { v.set_time(t); });
}

} // namespace cw
