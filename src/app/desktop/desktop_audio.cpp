/*
 * Carries out the requests drained from the world's AudioService on SDL2_mixer channels. Until
 * open() succeeds, update() returns at once and the destructor has nothing to release. An update
 * first works through the requests, taking decoded clips from the cache in chunks_, then prunes
 * playing_, which ties each source to the channel it was given.
 */
#include "app/desktop/desktop_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "core/log.h"
#include "core/world.h"

namespace cw {

DesktopAudio::~DesktopAudio() {
    if (!open_) return;
    // Channel -1 means all of them: nothing may still be playing a chunk when it is freed below.
    Mix_HaltChannel(-1);
    for (auto& [file, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DesktopAudio::open(World& world) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warning(std::string("No audio device (") + SDL_GetError() + "): the game runs silent");
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::warning(std::string("No audio device (") + Mix_GetError() + "): the game runs silent");
        // The destructor skips its cleanup while open_ is false, so the subsystem is released
        // here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(32);
    open_ = true;
    world.service<AudioService>().set_collecting(true);
    return true;
}

Mix_Chunk* DesktopAudio::chunk(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(file.c_str()); // WAV and OGG alike
    if (!c) log::warning("Cannot play " + file + ": " + Mix_GetError());
    // A failed load is stored as null too, so the file is neither tried nor warned about again.
    chunks_.emplace(file, c);
    return c;
}

void DesktopAudio::update(World& world) {
    if (!open_) return;
    requests_.clear();
    world.service<AudioService>().drain(requests_);
    auto stop = [&](const AudioSource* s) {
        for (size_t i = 0; i < playing_.size();) {
            if (playing_[i].source.get() == s) {
                Mix_HaltChannel(playing_[i].channel);
                // The last entry fills the gap, and i stays put so that the moved entry is checked
                // as well.
                playing_[i] = playing_.back();
                playing_.pop_back();
            } else {
                ++i;
            }
        }
    };
    for (const AudioRequest& r : requests_) {
        AudioSource* s = r.source.get();
        if (!s) continue;
        stop(s); // a play restarts from the beginning
        if (r.kind != AudioRequest::play || r.clip_file.empty()) continue;
        Mix_Chunk* c = chunk(r.clip_file);
        if (!c) continue;
        // SDL2_mixer has no per-channel speed: the pitch is not heard; the source's own time
        // still follows it.
        const int ch = Mix_PlayChannel(-1, c, r.loop ? -1 : 0);
        // With all 32 channels busy there is none to give, and the sound is dropped.
        if (ch < 0) continue;
        // A channel keeps its last volume, so each play sets it: 0.5 becomes 64 of 128.
        Mix_Volume(ch, static_cast<int>(std::clamp(r.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        playing_.push_back({r.source, ch});
    }
    // Sounds of destroyed sources stop; finished channels are forgotten.
    for (size_t i = 0; i < playing_.size();) {
        if (!playing_[i].source || !Mix_Playing(playing_[i].channel)) {
            if (!playing_[i].source) Mix_HaltChannel(playing_[i].channel);
            playing_[i] = playing_.back();
            playing_.pop_back();
        } else {
            ++i;
        }
    }
}

} // namespace cw
