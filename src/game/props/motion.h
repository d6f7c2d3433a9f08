// Small motions and reactions of the world: turning wheels and sky, hovering and circling objects,
// a wall clock on the device's time, a date-gated object, a blinking highlight, a wobbling UI
// element, a desktop camera mover and a few trigger reactions. Each acts on its own object or on
// objects referenced in the scene; angles are degrees.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Camera;
class Renderer;
class Rigidbody;

// Logs the name of whatever collides with its object.
class ColliderObjectDetector : public Component {
protected:
    void on_collision_enter(const Collision& collision) override;
};

// A trigger volume that silences the robot's error sound: anything entering deactivates it.
class DisableRobotErrorcode : public Component {
public:
    ObjectRef robotSoundObject;

protected:
    void on_trigger_enter(Collider& other) override;
};

// The colour a blink shows at game time `time`: a triangle wave from `start` (at even multiples
// of 1 / speed seconds) to `end` (at odd ones).
glm::vec4 blink_color(const glm::vec4& start, const glm::vec4& end, float speed, double time);

// Lets an interactive object's own material pulse between two colours. Needs a renderer on its
// object.
class InteractionObjectBlink : public Component {
public:
    glm::vec4 startColor{0.5f, 0.5f, 0.5f, 1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 1.0f};
    float speed = 1.0f; // 0..10
    Handle<Renderer> ren;

protected:
    void on_create() override;
    void on_update() override;
};

// Turns the scene's sky: its "_Rotation" is game time x `speed` degrees.
class RotateSkybox : public Component {
public:
    float speed = 0;

protected:
    void on_start() override;
    void on_update() override;
};

// Turns `wheel` one degree per frame about its own x axis.
class WheelRotate : public Component {
public:
    ObjectRef wheel;

protected:
    void on_start() override;
    void on_update() override;
};

// Turns its object at 50 degrees per second about the world's vertical axis.
class GlobalSmoothRotation : public Component {
protected:
    void on_update() override;
};

// Keeps its object's forward axis on a camera (the main camera unless one is set), or faces it
// once on the first frame.
class LookAtCamera : public Component {
public:
    Handle<Camera> lookAtCamera;
    bool lookOnlyOnAwake = false;

protected:
    void on_start() override;
    void on_update() override;

private:
    void face();
};

// The hand angles of a clock at that time: local z rotations in degrees.
struct ClockHands {
    float seconds, minutes, hours;
};
ClockHands clock_hands(int hour, int minutes, int seconds);

namespace props {
// A wall clock on the device's local time (in cw::props: cw::Clock is the engine's clock; the
// scene type is "Clock"). Its hands are the children named "rotation_axis_pointer_seconds",
// "rotation_axis_pointer_minutes" and "rotation_axis_pointer_hour"; they turn about their local z
// axis. `clockSpeed` speeds the clock up, but it moves at most one second per frame.
class Clock : public Component {
public:
    // -1 (the default): the local time's minute and hour when the clock is made.
    int minutes = -1;
    int hour = -1;
    float clockSpeed = 1.0f;
    int seconds = 0;
    float msecs = 0;
    ObjectRef pointerSeconds, pointerMinutes, pointerHours;

protected:
    void on_create() override;
    void on_start() override;
    void on_update() override;
};
} // namespace props

// Shows `zielGameObject` when the game starts on the given day of the year (20 September unless
// set); the date is looked at on the first frame only.
class DatumPruefung : public Component {
public:
    ObjectRef zielGameObject;
    int zielTag = 20;
    int zielMonat = 9;

protected:
    void on_start() override;
};

// Desktop: the mouse turns its object about the vertical axis and moves it along the world's z
// axis; locks the cursor on the first frame.
class CameraMover : public Component {
public:
    float speedX = 40.0f;
    float speedY = 5.0f;

protected:
    void on_start() override;
    void on_fixed_update() override;
};

// Circles its object about its first-frame position in the horizontal plane; the height stays.
class CircleMovement : public Component {
public:
    float frequency = 1.0f; // radians per second of game time
    float amplitude = 5.0f; // metres
    glm::vec3 nullPosition{0.0f};

protected:
    void on_start() override;
    void on_fixed_update() override;
};

// Swings its object along x about its first-frame position.
class SineMovement : public Component {
public:
    float frequency = 1.0f;
    float amplitude = 5.0f;
    glm::vec3 nullPosition{0.0f};

protected:
    void on_start() override;
    void on_fixed_update() override;
};

// Pushes its own rigid body upward each physics step; the default cancels standard gravity.
class CounterGravity : public Component {
public:
    float antigravityForce = 9.81f;
    Handle<Rigidbody> rb;

protected:
    void on_start() override;
    void on_fixed_update() override;
};

// Drifts its object sideways and bobs it up and down, by fixed amounts per physics step.
class MoveHover : public Component {
public:
    float horizontalSpeed = 0;
    float verticalSpeed = 0;
    float amplitude = 0;
    glm::vec3 tempPosition{0.0f};

protected:
    void on_start() override;
    void on_fixed_update() override;
};

// A trigger volume that opens one of the traffic routes for the feeder traffic: anything entering
// activates a random route object (never the last one) and hides the `zulaufer` object.
class ZulaufSpawner : public Component {
public:
    std::vector<ObjectRef> AITrafficRoutes;
    ObjectRef zulaufer;
    int random = 0;

protected:
    void on_trigger_enter(Collider& other) override;
};

// A trigger volume that shows `slenderModel` when anything enters.
class SlenderTrigger : public Component {
public:
    ObjectRef slenderModel;

protected:
    void on_trigger_enter(Collider& other) override;
};

// Wobbles a UI element sideways about its first-frame position (its local x and y on the canvas).
class WobbleEffect : public Component {
public:
    float wobbleSpeed = 1.0f;
    float wobbleAmount = 10.0f;
    ObjectRef rectTransform;
    glm::vec2 startPosition{0.0f};

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
