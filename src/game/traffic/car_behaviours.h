// Behaviours on the road-traffic cars; each finds the `AITrafficCar` on its own object.
// `DisableCarWheenNotMoving`: a car standing (speed 0 to 0.1) for `disableTime` seconds is put back
// at the start of its start route, unless the traffic controller pools its cars.
// `HonkWhenCollideWithplayer`: plays the object's sound source when `triggerTag` enters its volume.
// `PlayCarAudioSpeed`: keeps the car's current speed in `carSpeed` for other scene logic.
#pragma once

#include <string>

#include "core/component.h"
#include "core/handle.h"
#include "engine/media/audio.h"

namespace cw {

class AITrafficCar;

class DisableCarWheenNotMoving : public Component {
public:
    float disableTime = 33;
    Handle<AITrafficCar> car;
    float timer = 0;

protected:
    void on_create() override;
    void on_update() override;

private:
    void reset_to_start();
    bool warned_ = false;
};

class HonkWhenCollideWithplayer : public Component {
public:
    std::string triggerTag = "Player";
    Handle<AudioSource> sounddata;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
};

class PlayCarAudioSpeed : public Component {
public:
    float carSpeed = 0;
    Handle<AITrafficCar> aitrafficcar;
    AudioClip drivingClip;  // authored for a sound front end; not played here
    AudioClip standingClip; // authored for a sound front end; not played here

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
