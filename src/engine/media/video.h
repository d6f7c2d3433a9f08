// The video player: a clip, play, pause and the playback time. It keeps its play state in game
// time whether or not the clip can be decoded: `time` advances with the game clock while it plays,
// stands while it is paused, and can be set (seeked) at any moment. A front end that draws video
// reads `clip`, `time()` and `is_playing()` and shows the frame at that time, or a still with the
// time when it has no decoder for the file. A clip that is missing or unreadable is reported once
// when the scene names it; the player then keeps time without a picture.
#pragma once

#include <string>

#include "core/component.h"

namespace cw {

class TypeRegistry;

class VideoPlayer : public Component {
public:
    std::string clip;    // a file under assets/ ("videos/stadtplanung.mp4"); empty: none
    float length = 0;    // seconds; 0: unknown, the clip plays on until paused or stopped
    bool isLooping = false;

    // Play goes on from the current time (from 0 after the end of a non-looping clip). A player
    // that is not active and enabled plays nothing and says so in a warning.
    void Play();
    void Pause(); // keeps the time
    void Stop();  // pauses and rewinds to 0
    bool is_playing() const;
    // Seconds into the clip; computed from the game clock, so an idle player costs nothing.
    double time() const;
    // Seek: negative times read as 0; a time past a known length stands at the end.
    void set_time(double seconds);

    // Scenes and copies set `isPlaying`: true plays now when the player is live, else as soon as
    // it is enabled; false pauses.
    void set_playing(bool playing);

protected:
    void on_enable() override;
    void on_disable() override;

private:
    double now() const;
    double raw_time() const; // time since the last seek or play, before the end is applied

    bool playing_ = false;
    bool play_when_enabled_ = false;
    double base_ = 0;       // the playback time when play last began or the time was last set
    double started_at_ = 0; // game time at that moment
};

// Why the clip cannot be shown ("" when it can, or when there is none): a name that would leave
// the assets folder, or no readable file under it.
class AssetStore;
std::string video_clip_problem(const AssetStore& assets, const std::string& clip);

// VideoPlayer with its scene fields; a scene's clip that cannot be read is reported with file,
// object and field, and the player keeps its time all the same.
void register_video(TypeRegistry& registry);

} // namespace cw
