// Sound, video and animation triggers: the world answers a trigger volume or a key with a sound,
// a video, an animation or a shown object (an alarm, the city planner's voice and hint, a tram
// sound, a video screen, a radio, a waving city planner, a street warning that counts entries).
// Sources, players and animators are taken from the component's own object on the first frame
// unless the field list says the scene sets them.
#pragma once

#include <string>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/media/audio.h"

namespace cw {

class Animator;
class Collider;
class VideoPlayer;

// A volume that switches the alarm object on when anything enters.
class ActivateAlarm : public Component {
public:
    ObjectRef alarmTrigger;

protected:
    void on_trigger_enter(Collider& other) override;
};

// The city planner's volume: while the player stands in it the voice key object and the hint are
// shown; leaving hides both.
class EnableStadtplanerSound : public Component {
public:
    ObjectRef soundObjectEnabler;
    ObjectRef enableSPCanvasText;
    Handle<AudioSource> audioSP; // kept for the scenes that set it; unused

protected:
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

// The planner's voice: the key "e" plays its own sound source and hides the hint.
class StadtplanerSoundEnabler : public Component {
public:
    Handle<AudioSource> audioSP;
    ObjectRef enableSPCanvasText;

protected:
    void on_start() override;
    void on_update() override;
};

// Plays its own sound source when a volume tagged "TramSound" (the tram) enters its trigger.
class PlayTramSoundOnTrigger : public Component {
public:
    Handle<Collider> tramColl;
    Handle<AudioSource> sounddata;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
};

// The video screen: "p" plays and pauses its own video player in turn, "i" rewinds it; a frame
// with both keys only plays or pauses.
class PlayVideo : public Component {
public:
    Handle<VideoPlayer> vPlayer;
    bool playCheck = false;

protected:
    void on_start() override;
    void on_update() override;
};

// Plays `audioClip` from its own object (a sound source is added when there is none) on key H.
class AudioPlayer : public Component {
public:
    AudioClip audioClip;
    Handle<AudioSource> audioSource;

protected:
    void on_start() override;
    void on_update() override;
};

// A radio on its own sound source: silent from the first frame (even when the source was set to
// play on awake), key E switches it on and off.
class RadioController : public Component {
public:
    Handle<AudioSource> audioSource;
    bool isPlaying = false;

    void ToggleRadio();

protected:
    void on_start() override;
    void on_update() override;
};

// The waving city planner: while the key "e" is held its own animator is asked for the state
// "WavingCityPlanner" every frame (asking again does not restart it).
class animationOnKeyinput : public Component {
public:
    Handle<Animator> m_Animator;

protected:
    void on_start() override;
    void on_update() override;
};

// A watched zone beside the street: a collider tagged `ColliderGoal` entering plays the warning on
// its own sound source and is counted.
class LeaveStreetSound : public Component {
public:
    Handle<AudioSource> sounddata;
    std::string ColliderGoal = "Player";
    int anzahlVergehen = 0;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;

private:
    bool count_reported_ = false; // a count at the end of int's range was reported
};

// Plays its own sound source when the referenced collider (the headset's) enters, and no other.
class PlaySound : public Component {
public:
    Handle<AudioSource> sounddata;
    Handle<Collider> vrCameraCollider;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
};

} // namespace cw
