// The desktop's sound: carries out the audio service's play and stop requests with SDL2_mixer
// (WAV or OGG clips). Without an audio device the game runs silent and says so once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/media/audio.h"

struct Mix_Chunk;

namespace cw {

class World;

class DesktopAudio {
public:
    ~DesktopAudio();
    // Opens the device and asks the world's audio service for requests. False: silent.
    bool open(World& world);
    // Plays and stops what the sources asked for since the last frame; stops the sounds of
    // sources that are gone.
    void update(World& world);
    bool silent() const { return !open_; }

private:
    struct Playing {
        Handle<AudioSource> source;
        int channel;
    };
    Mix_Chunk* chunk(const std::string& file);

    bool open_ = false;
    std::map<std::string, Mix_Chunk*, std::less<>> chunks_; // by file, loaded once
    std::vector<AudioRequest> requests_;                    // reused
    std::vector<Playing> playing_;
};

} // namespace cw
