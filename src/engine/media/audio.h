// Audio: clips, audio sources and the audio service.
//
// A clip is a sound file under the assets folder, named with its extension ("sounds/hupe.wav").
// Its length comes from the WAV header (RIFF, "fmt " and "data" chunks) when the file is read; a
// clip whose name would leave the assets folder, or whose file is missing or unreadable, has
// length 0 (a play of it ends with the next frame and is never heard) and is reported once: with
// file, object and field when a scene or data asset names it, else as a warning naming the clip.
//
// An `AudioSource` plays one clip: `Play()` from the start, `Stop()`, `is_playing()` from the play
// until the clip ends in game time (its length divided by `pitch`) or is stopped. Deactivating the
// source's object or disabling it stops it. The sources keep their own play state; nothing here
// makes a sound.
//
// The audio service is where a front end picks up what to play. It is off by default; a front end
// that makes sound (SDL2_mixer on the desktop) calls `set_collecting(true)` once and then, each
// frame, `drain(out)`: the play and stop requests since the last drain, in the order they were
// made, each with the clip's file, the source and its volume, pitch and loop flag. The source
// handle reads empty once the source is destroyed; the front end stops that sound then too.
// While collecting is off (the headless runner) requests are dropped at once.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/component.h"
#include "core/handle.h"
#include "core/world.h"

namespace cw {

class LoadContext;
class TypeRegistry;
class World;

// Length in seconds of a WAV file's sample data (data bytes / byte rate); -1 when the file is not
// a readable WAV (no RIFF/WAVE header, no "fmt " or "data" chunk, a zero byte rate).
double wav_length_seconds(const std::filesystem::path& file);

// A clip reference as scenes set it: the file name under assets/ and what was learnt of it.
struct AudioClip {
    std::string name;     // "sounds/countdown.wav"; empty: no clip
    double length = 0;    // seconds at pitch 1; 0 when the file is missing
    bool found = false;   // the file exists and is a readable WAV
    explicit operator bool() const { return !name.empty(); }
};

class AudioSource : public Component {
public:
    AudioClip clip;
    bool playOnAwake = false;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed; 2 plays the clip in half the time, 0 holds it
    bool loop = false;    // a looping clip plays until stopped

    // From the start of the clip, also while it plays. A source that is not active and enabled
    // plays nothing and says so in a warning.
    void Play();
    void Stop();
    bool is_playing() const { return playing_; }
    // Seconds into the clip (at pitch 1); 0 when stopped.
    double time() const { return position_; }

    // Scenes and copies set `isPlaying`: true plays now when the source is live, else as soon as
    // it is enabled; false stops.
    void set_playing(bool playing);

protected:
    void on_enable() override;
    void on_disable() override;

private:
    Routine advance();
    void request(bool play);

    bool playing_ = false;
    bool play_when_enabled_ = false;
    double position_ = 0;
    RoutineId routine_ = 0;
};

struct AudioRequest {
    enum Kind { play, stop } kind;
    Handle<AudioSource> source;
    std::string clip_file; // the full path of the clip's file; empty when it is missing
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
};

class AudioService : public WorldService {
public:
    explicit AudioService(World& world) : world_(world) {}

    // The clip NAME with its length, read once per name. A name that would leave the assets
    // folder, a missing file or one that is no readable WAV gives a clip that is not `found`: it
    // plays with length 0 and is never heard. With `why` the reason goes there (the scene reader
    // reports it with file, object and field); without, the first lookup of the name that was not
    // reported that way logs one warning naming the clip.
    AudioClip clip(const std::string& name, std::string* why = nullptr);

    void set_collecting(bool on);
    bool collecting() const { return collecting_; }
    // Moves the pending requests into `out` (appended) and clears them.
    void drain(std::vector<AudioRequest>& out);
    size_t pending() const { return requests_.size(); }
    void submit(AudioRequest request);

private:
    World& world_;
    struct Known {
        AudioClip clip;
        std::string problem; // why it is not found; empty when it is
        bool warned = false;
    };
    std::map<std::string, Known, std::less<>> clips_;
    std::vector<AudioRequest> requests_;
    bool collecting_ = false;
};

// A clip field as scene and asset files write it: the file name under assets/, null or "" for
// none. A clip that cannot be played is reported through `ctx` (file, object and field); the field
// keeps the name so that it prints as authored. False only for a value that is no name.
bool read_audio_clip(AudioClip& clip, const nlohmann::json& value, LoadContext& ctx);
std::string print_audio_clip(const AudioClip& clip); // the name, or "null"

// AudioSource with its scene fields.
void register_audio(TypeRegistry& registry);

} // namespace cw
