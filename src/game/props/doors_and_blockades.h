// The supermarket's revolving door, doors that open for the player, and blockades that show the
// limits of the area: a barrier with arrows to the pizzeria, four boundary walls around the
// district with a sound each, and a wall that appears when the player's head walks into it.
// Blockades are hidden by switching their renderer off; their objects stay active, so their
// trigger volumes keep working while they are invisible.
#pragma once

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class AudioSource;
class Camera;
class Collider;
class Renderer;

// On a trigger volume beside the revolving door. Anything entering (no tag test) turns
// `entryToRotate` at once to 90 degrees about y on the entrance side (`isEntryBool`), -90 on the
// exit side, and 5 s later to 180 or 0. Each entry runs its own routine.
class RotateSupermarketEntry : public Component {
public:
    ObjectRef entryToRotate;
    bool isEntryBool = false;

    Routine CloseEntryToRotate();
    Routine CloseEntryToRotateExit();

protected:
    void on_trigger_enter(Collider& other) override;

private:
    void turn_to(float yaw_degrees);
};

// On a door with an `Animator` and a trigger volume: the player's first entry plays "Door_open"
// and the component switches itself off, so the door stays open.
class Doors : public Component {
protected:
    void on_trigger_enter(Collider& other) override;
};

// On a barrier with a renderer and a trigger volume: hidden from the first frame, shown while the
// player is inside; the player's entry also shows `arrowsPizzeria`, which then stay.
class DraengelGitterBlock : public Component {
public:
    Handle<Renderer> rendBlock; // the renderer of this object, taken on the first frame
    ObjectRef arrowsPizzeria;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

// One boundary: whether the camera is beyond it, and what its test did this frame.
enum class BoundaryChange { none, crossed, returned };
// Sets or clears `beyond` from this frame's test; a value on the boundary counts as beyond.
BoundaryChange boundary_step(bool& beyond, bool test);

// Watches the camera every frame against four boundaries (x and z, upper and lower). Crossing one
// shows its wall and starts its sound from the beginning; coming back hides the wall and leaves
// the sound playing. Walls and sounds are optional. Without `vrCamera` the main camera is used:
// the one that renders now, so after a rig switch (into the wheelchair) the new rig's camera.
class MakeBlockadeVisible : public Component {
public:
    Handle<Renderer> rendBlock;      // x >= triggerAboveXValue
    Handle<Renderer> rendBlockLeft;  // z >= triggerAboveZValue
    Handle<Renderer> rendBlockRight; // z <= triggerBelowZValue
    Handle<Renderer> rendBlockDown;  // x <= triggerBelowXValue
    Handle<AudioSource> audioUp;
    Handle<AudioSource> audioLeft;
    Handle<AudioSource> audioRight;
    Handle<AudioSource> audioDown;
    ObjectRef vrCamera;
    float triggerAboveXValue = 520.0f;
    float triggerAboveZValue = 296.0f;
    float triggerBelowXValue = 421.0f;
    float triggerBelowZValue = 183.0f;
    bool isAboveTriggerX = false;
    bool isAboveTriggerZ = false;
    bool isBelowTriggerX = false;
    bool isBelowTriggerZ = false;

    void CheckCameraPosition();

protected:
    void on_start() override;
    void on_update() override;

private:
    bool follow_main_ = false; // no vrCamera authored: the main camera, whichever renders
    Handle<Camera> main_camera_;
};

// On a wall with a renderer, a sound source and a trigger volume: hidden from the first frame,
// shown while the head collider `vrCameraCollider` is inside; its sound plays once per stay.
class BlockadeVisible : public Component {
public:
    Handle<Renderer> rendBlock;  // the renderer of this object, taken on the first frame
    Handle<AudioSource> audio;   // the sound source of this object, taken on the first frame
    bool hasPlayedAudio = false;
    Handle<Collider> vrCameraCollider;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

} // namespace cw
