/*
 * Measures WAV files, runs the play state of sources on the game clock and queues what a front end
 * should sound. A source's clip comes from the service, which reads a file on the first lookup of
 * its name and answers from its table afterwards. Play starts a routine that moves the position
 * each frame until the clip ends, and play and stop requests pass through the service's queue
 * until they are drained. That queue is separate from the play state, so a source runs its course
 * whether or not anything collects.
 */
#include "engine/media/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "core/log.h"
#include "core/world.h"
#include "scene/assets.h"
#include "scene/reflect_build.h"

namespace cw {

namespace {

// Each byte is widened before its shift, since a plain byte would become a signed int and a high
// top byte would overflow it. The bytes 10 27 00 00 (hex) give 10000.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

double wav_length_seconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12)) return -1;
    if (std::string_view(reinterpret_cast<char*>(header), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<char*>(header) + 8, 4) != "WAVE")
        return -1;
    std::uint32_t byte_rate = 0;
    bool have_fmt = false;
    // Chunks follow one another, each an id, a size and the body padded to an even length.
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        const std::string_view id(reinterpret_cast<char*>(chunk), 4);
        const std::uint32_t size = le32(chunk + 4);
        if (id == "fmt ") {
            unsigned char fmt[16];
            // The first 16 bytes hold the byte rate at offset 8; a shorter body cannot be a usable
            // format.
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
            byte_rate = le32(fmt + 8);
            have_fmt = true;
            // Skips what is left of the chunk plus its padding byte: a size of 18 skips 2, a size
            // of 17 skips 1 + 1.
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            // The format has to come before the data, because the length is worked out here and a
            // zero rate would divide by zero.
            if (!have_fmt || byte_rate == 0) return -1;
            // The size comes from the chunk's header and the samples are not read: 176400 bytes at
            // 88200 bytes per second give 2 seconds.
            return double(size) / double(byte_rate);
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
    }
    return -1;
}

// AudioSource -------------------------------------------------------------------------------------

void AudioSource::Play() {
    if (!is_active_and_enabled()) {
        log::warning("AudioSource on " + game_object().path() + ": cannot play while inactive or disabled");
        return;
    }
    // On a restart the old routine has to go first, or two of them would advance the position in
    // the same frame. No stop request is sent in between; the front end just gets another play.
    if (routine_) stop_routine(routine_);
    position_ = 0;
    playing_ = true;
    request(true);
    routine_ = start_routine(advance());
}

void AudioSource::Stop() {
    // Cleared before the early return, so that stopping a source that is still waiting to be
    // enabled also cancels the wait.
    play_when_enabled_ = false;
    if (!playing_) return;
    if (routine_) stop_routine(routine_);
    routine_ = 0;
    playing_ = false;
    position_ = 0;
    request(false);
}

void AudioSource::set_playing(bool playing) {
    if (!playing) return Stop();
    if (is_active_and_enabled()) Play();
    else play_when_enabled_ = true;
}

void AudioSource::on_enable() {
    if (playOnAwake || play_when_enabled_) {
        play_when_enabled_ = false;
        Play();
    }
}

// The position is lost here. Enabling the source again plays from the start, and only if
// playOnAwake is set or playing was asked for while it was off.
void AudioSource::on_disable() { Stop(); }

// Runs only while the clip plays, so an idle source costs nothing per frame.
Routine AudioSource::advance() {
    while (true) {
        co_await next_frame();
        // A negative pitch counts as 0, so the position never runs backwards.
        position_ += double(world().clock().delta_time()) * std::max(pitch, 0.0f);
        if (position_ < clip.length) continue;
        if (loop) {
            // Keeps the overshoot so that loops do not drift: at length 2 a position of 2.05
            // becomes 0.05. With length 0 the position stays at 0 and the source counts as playing
            // until it is stopped.
            position_ = clip.length > 0 ? std::fmod(position_, clip.length) : 0;
            continue;
        }
        break;
    }
    // The routine is about to end by itself, so its id is dropped and a later Stop or Play does
    // not try to stop it. A clip that runs out sends no stop request.
    routine_ = 0;
    playing_ = false;
    position_ = 0;
}

void AudioSource::request(bool play) {
    AudioService& audio = world().service<AudioService>();
    if (!audio.collecting()) return;
    AudioRequest r{play ? AudioRequest::play : AudioRequest::stop, this, {}, volume, pitch, loop};
    // The path is filled in only for a play of a clip that was found; otherwise it stays empty.
    if (play && clip.found) r.clip_file = world().assets().file(clip.name).string();
    audio.submit(std::move(r));
}

// AudioService ------------------------------------------------------------------------------------

AudioClip AudioService::clip(const std::string& name, std::string* why) {
    // Failures are kept in the table as well, so a file added after the first lookup of its name
    // is not noticed by this service.
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        Known k{{name, 0, false}, {}, false};
        const std::filesystem::path file = world_.assets().file(name);
        if (!is_safe_relative_name(name)) {
            k.problem = "\"" + name + "\" is not a file name under the assets folder; refused, the source stays silent";
        } else if (file.empty()) {
            k.problem = "no audio file \"" + name + "\" under the assets folder; the source stays silent";
        } else if (double length = wav_length_seconds(file); length < 0) {
            k.problem = "\"" + name + "\" is no readable WAV file; the source stays silent";
        } else {
            k.clip.length = length;
            k.clip.found = true;
        }
        it = clips_.emplace(name, std::move(k)).first;
    }
    Known& k = it->second;
    // A reason handed to the caller counts as reported: later lookups of the name stay quiet.
    if (why) *why = k.problem;
    else if (!k.problem.empty() && !k.warned) log::warning("audio clip: " + k.problem);
    k.warned = true;
    return k.clip;
}

void AudioService::set_collecting(bool on) {
    collecting_ = on;
    // Requests nobody has drained are dropped, so collecting again later does not begin with old
    // plays.
    if (!on) requests_.clear();
}

void AudioService::drain(std::vector<AudioRequest>& out) {
    std::move(requests_.begin(), requests_.end(), std::back_inserter(out));
    // Moving the elements out leaves the vector at its old size, so it still has to be emptied.
    requests_.clear();
}

void AudioService::submit(AudioRequest request) {
    if (collecting_) requests_.push_back(std::move(request));
}

bool read_audio_clip(AudioClip& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) return v = {}, true;
    if (!j.is_string()) return ctx.error("expected an audio clip's file name under assets/"), false;
    const std::string name = j.get<std::string>();
    if (name.empty()) return v = {}, true;
    std::string why;
    v = ctx.world().service<AudioService>().clip(name, &why);
    if (!why.empty()) ctx.error(why);
    return true;
}

std::string print_audio_clip(const AudioClip& v) { return v ? v.name : "null"; }

// Has to stand before register_audio, where the clip field first needs the codec.
template <>
struct FieldCodec<AudioClip> : PlainCodec<AudioClip> {
    static bool read(AudioClip& v, const nlohmann::json& j, LoadContext& ctx) { return read_audio_clip(v, j, ctx); }
    static std::string print(const AudioClip& v) { return print_audio_clip(v); }
};

// isPlaying is a property so that writing it goes through set_playing, which starts or stops the
// routine as well as the flag.
void register_audio(TypeRegistry& registry) {
    registry.component<AudioSource>("AudioSource")
        .field(CW_MEMBER(AudioSource, clip))
        .field(CW_MEMBER(AudioSource, playOnAwake))
        .field(CW_MEMBER(AudioSource, volume))
        .field(CW_MEMBER(AudioSource, pitch))
        .field(CW_MEMBER(AudioSource, loop))
        .property<bool>(
            "isPlaying", [](const AudioSource& s) { return s.is_playing(); },
            [](AudioSource& s, bool playing) { s.set_playing(playing); });
}

} // namespace cw
