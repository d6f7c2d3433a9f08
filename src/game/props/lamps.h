// Street lamps and spotlights: key switches that flip the light on their own object, the lamp
// with a motion sensor that brightens and pulses its glowing material while anything is inside its
// trigger volume, and the spotlight switched off while the player's head is inside a zone.
#pragma once

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/input.h"

namespace cw {

class Collider;
class Light;
class Material;

// The motion lamp's glow at game time t: `amount` times a triangle wave of period 2 s that is 0 at
// even and 1 at odd whole seconds.
float motion_lamp_glow(double t, float amount);

// Flips the light on its own object between enabled and disabled whenever its key goes down. Every
// switch flips only its own light, so lights in opposite states stay opposite.
class KeyLightSwitch : public Component {
public:
    Handle<Light> spot; // the Light on this object, taken on the first frame

protected:
    explicit KeyLightSwitch(Key key) : key_(key) {}
    void on_start() override;
    void on_update() override;

private:
    Key key_;
};

class LaterneOnOff : public KeyLightSwitch {
public:
    LaterneOnOff() : KeyLightSwitch(Key::l) {}
};

class SpotlightOnOff : public KeyLightSwitch {
public:
    SpotlightOnOff() : KeyLightSwitch(Key::l) {}
};

class LightOff : public KeyLightSwitch {
public:
    LightOff() : KeyLightSwitch(Key::o) {}
};

// On a trigger volume. While any collider is inside (enter and every stay step, no tag test) the
// lamp burns at intensity 6 and `targetMaterial` glows with the triangle wave; an exit sets the
// intensity back to 1 and leaves the glow where it was. The material itself is changed, so every
// renderer that draws it glows alike.
class LaterneBewegungsmelder : public Component {
public:
    Handle<Light> spotLight;
    Handle<Material> targetMaterial;
    float emissionIncreaseAmount = 2.0f;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    void light_up();
};

// On a trigger volume: the head collider `vrCameraCollider` entering deactivates `lampe`, leaving
// activates it again. Other colliders are ignored.
class DeactivateSpotlight : public Component {
public:
    ObjectRef lampe;
    Handle<Collider> vrCameraCollider;

protected:
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

} // namespace cw
