/*
 * Turns key presses and trigger entries into sounds, video control, animation and shown objects.
 * Components that need a source, player or animator fetch it from their own object in on_start,
 * replacing any stored handle, and later callbacks use that handle. The shared play helper checks
 * the source on each use and logs when there is none, so callers need no check of their own. Key
 * handling runs in on_update, while volumes react in the trigger callbacks.
 */
#include "game/props/sound_and_video.h"

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/media/video.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "scene/scene_values.h"

namespace cw {

namespace {
void missing(const Component& c, const char* type, const char* what) {
    log::warning(std::string(type) + " on " + c.game_object().path() + ": no " + what);
}
// A missing source is logged at every attempt, in addition to the warning some components give at
// the start.
void play(const Component& c, const char* type, const Handle<AudioSource>& source) {
    if (AudioSource* s = source.get()) s->Play();
    else missing(c, type, "AudioSource");
}
} // namespace

void ActivateAlarm::on_trigger_enter(Collider&) {
    if (alarmTrigger) alarmTrigger->set_active(true);
    else missing(*this, "ActivateAlarm", "alarmTrigger");
}

// Each reference is tested by itself, so one that is not set does not stop the other from being
// shown. An unset one is passed over without a warning.
void EnableStadtplanerSound::on_trigger_enter(Collider& other) {
    if (!other.compare_tag("Player")) return;
    if (soundObjectEnabler) soundObjectEnabler->set_active(true);
    if (enableSPCanvasText) enableSPCanvasText->set_active(true);
}

// Has to undo exactly what on_trigger_enter switches on, with the same tag test; otherwise
// something would stay visible after the player has left.
void EnableStadtplanerSound::on_trigger_exit(Collider& other) {
    if (!other.compare_tag("Player")) return;
    if (soundObjectEnabler) soundObjectEnabler->set_active(false);
    if (enableSPCanvasText) enableSPCanvasText->set_active(false);
}

void StadtplanerSoundEnabler::on_start() {
    audioSP = game_object().get_component<AudioSource>();
    if (!audioSP) missing(*this, "StadtplanerSoundEnabler", "AudioSource");
}

void StadtplanerSoundEnabler::on_update() {
    if (!world().input().key_down(Key::e)) return;
    play(*this, "StadtplanerSoundEnabler", audioSP);
    // Runs even when play found no source, so the hint disappears at the key press either way.
    if (enableSPCanvasText) enableSPCanvasText->set_active(false);
}

void PlayTramSoundOnTrigger::on_start() {
    tramColl = game_object().get_component<Collider>();
    sounddata = game_object().get_component<AudioSource>();
    if (!sounddata) missing(*this, "PlayTramSoundOnTrigger", "AudioSource");
}

void PlayTramSoundOnTrigger::on_trigger_enter(Collider& other) {
    if (other.compare_tag("TramSound")) play(*this, "PlayTramSoundOnTrigger", sounddata);
}

void PlayVideo::on_start() {
    vPlayer = game_object().get_component<VideoPlayer>();
    if (!vPlayer) missing(*this, "PlayVideo", "VideoPlayer");
}

void PlayVideo::on_update() {
    VideoPlayer* video = vPlayer.get();
    if (!video) return;
    const Input& in = world().input();
    // The first matching rule only: a frame with "p" never rewinds.
    if (in.key_down(Key::p)) {
        // `playCheck` remembers which request comes next and does not ask the player: starting
        // from false, the first press plays, the second pauses, the third plays again.
        if (!playCheck) video->Play();
        else video->Pause();
        playCheck = !playCheck;
    } else if (in.key_down(Key::i)) {
        // Only the position changes; `playCheck` stays as it is, so rewinding does not alter what
        // the next P does.
        video->set_time(0);
    }
}

void AudioPlayer::on_start() {
    audioSource = game_object().get_component<AudioSource>();
    // Guarantees a source before the clip is assigned below, where the handle is used without a
    // check.
    if (!audioSource) audioSource = game_object().add_component<AudioSource>();
    // Scenes give the clip with its length; a clip set from code by name alone is looked up here.
    if (audioClip && !audioClip.found) audioClip = world().service<AudioService>().clip(audioClip.name);
    // Replaces the clip the source had before, so `audioClip` on this component is the one that
    // counts.
    audioSource->clip = audioClip;
}

void AudioPlayer::on_update() {
    if (world().input().key_down(Key::h)) play(*this, "AudioPlayer", audioSource);
}

void RadioController::on_start() {
    audioSource = game_object().get_component<AudioSource>();
    if (AudioSource* s = audioSource.get()) s->Stop();
    else missing(*this, "RadioController", "AudioSource");
}

void RadioController::on_update() {
    if (world().input().key_down(Key::e)) ToggleRadio();
}

// Chooses by `isPlaying`, the radio's own record, and not by asking the source. From false a call
// plays and leaves true; the next call stops and leaves false.
void RadioController::ToggleRadio() {
    if (AudioSource* s = audioSource.get()) {
        if (isPlaying) s->Stop();
        else s->Play();
    } else {
        missing(*this, "RadioController", "AudioSource");
    }
    isPlaying = !isPlaying;
}

void animationOnKeyinput::on_start() {
    m_Animator = game_object().get_component<Animator>();
    if (!m_Animator) missing(*this, "animationOnKeyinput", "Animator");
}

void animationOnKeyinput::on_update() {
    // `key` is true for as long as E is held, unlike the `key_down` used for the radio and the
    // planner's voice.
    if (!world().input().key(Key::e)) return;
    if (Animator* a = m_Animator.get()) a->play("WavingCityPlanner");
}

void LeaveStreetSound::on_start() {
    sounddata = game_object().get_component<AudioSource>();
    if (!sounddata) missing(*this, "LeaveStreetSound", "AudioSource");
}

void LeaveStreetSound::on_trigger_enter(Collider& other) {
    // The tag comes from a field, so a scene can watch for something other than the player.
    if (other.tag() != ColliderGoal) return;
    play(*this, "LeaveStreetSound", sounddata);
    // Entries are counted even when there is no source, since play only logs then. The count goes
    // through add_to_count instead of ++ because an int has an end; `count_reported_` remembers
    // that reaching it was reported.
    add_to_count(*this, "anzahlVergehen", anzahlVergehen, 1, count_reported_);
}

void PlaySound::on_start() {
    sounddata = game_object().get_component<AudioSource>();
    if (!sounddata) missing(*this, "PlaySound", "AudioSource");
    // Checked apart from the source so that both gaps show up in the log at once.
    if (!vrCameraCollider) missing(*this, "PlaySound", "vrCameraCollider");
}

void PlaySound::on_trigger_enter(Collider& other) {
    // Compares identity, not tags: another collider of the same object does not count. An unset
    // reference gives null, which never equals the address of `other`, so nothing plays.
    if (vrCameraCollider.get() == &other) play(*this, "PlaySound", sounddata);
}

} // namespace cw
