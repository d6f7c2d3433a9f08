/*
 * Moves objects, drives material values and switches other objects on or off, through small
 * components that each keep their own state. Setup in on_create or on_start takes the references
 * and starting positions that the later updates read. The circling, swinging, wobbling, blinking
 * and sky components compute their value from absolute game time, so skipped updates cause no
 * drift. The wheel, the hover and the clock instead add to their last state, which makes them
 * depend on how often they run.
 */
#include "game/props/motion.h"

#include <cmath>
#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"

namespace cw {

namespace {
// Only logs; the caller decides whether to go on. Callers in setup methods report once, those in
// trigger callbacks at each entry.
void missing(const Component& c, const char* type, const char* what) {
    log::warning(std::string(type) + " on " + c.game_object().path() + ": no " + what);
}
} // namespace

// Trigger and collision reactions ------------------------------------------------------------------

void ColliderObjectDetector::on_collision_enter(const Collision& collision) {
    if (GameObject* other = collision.game_object()) log::info(other->name());
}

void DisableRobotErrorcode::on_trigger_enter(Collider&) {
    if (robotSoundObject) robotSoundObject->set_active(false);
    else missing(*this, "DisableRobotErrorcode", "robotSoundObject");
}

// Activating is repeatable, so no flag is needed to limit it to the first entry.
void SlenderTrigger::on_trigger_enter(Collider&) {
    if (slenderModel) slenderModel->set_active(true);
    else missing(*this, "SlenderTrigger", "slenderModel");
}

void ZulaufSpawner::on_trigger_enter(Collider&) {
    // Without routes there is nothing to open; the feeder stays as it is.
    if (AITrafficRoutes.empty()) return missing(*this, "ZulaufSpawner", "AITrafficRoutes");
    // The upper end is exclusive: the last route is never drawn (with one route, 0).
    random = world().random().range(0, int(AITrafficRoutes.size()) - 1);
    // Routes opened by earlier entries are not switched off here, so a later entry can add
    // another.
    if (GameObject* route = AITrafficRoutes[size_t(random)].get()) route->set_active(true);
    else missing(*this, "ZulaufSpawner", "route object at the drawn index");
    // Also reached when the drawn reference is empty; only an empty list leaves the feeder active.
    if (zulaufer) zulaufer->set_active(false);
}

// Blink --------------------------------------------------------------------------------------------

glm::vec4 blink_color(const glm::vec4& start, const glm::vec4& end, float speed, double time) {
    // Multiplied in double to keep the phase precise at large times. With speed 2, time 0.25 gives
    // x = 0.5 and time 0.75 gives x = 1.5, both halfway between the colours. x must not be
    // negative: fmod keeps the sign, and p would leave 0..1.
    const double x = time * double(speed);
    const double p = 1.0 - std::fabs(std::fmod(x, 2.0) - 1.0); // ping-pong of length 1
    return start + (end - start) * float(p);
}

void InteractionObjectBlink::on_create() {
    ren = game_object().get_component<Renderer>();
    if (!ren) missing(*this, "InteractionObjectBlink", "renderer");
}

void InteractionObjectBlink::on_update() {
    Renderer* r = ren.get();
    // Returns silently because on_create has already warned.
    if (!r) return;
    // The renderer keeps its own instance after the first ask; the shared material stays as it is.
    if (Material* m = r->material()) m->set_color(blink_color(startColor, endColor, speed, world().clock().time()));
}

// Turning ------------------------------------------------------------------------------------------

void RotateSkybox::on_start() {
    if (!RenderSettings::of(world()).sky_material()) missing(*this, "RotateSkybox", "sky material in the scene");
}

void RotateSkybox::on_update() {
    // Fetched every frame instead of stored, so a sky material replaced while running is turned
    // too.
    if (Material* sky = RenderSettings::of(world()).sky_material())
        sky->set_float("_Rotation", float(world().clock().time() * double(speed)));
}

void WheelRotate::on_start() {
    if (!wheel) missing(*this, "WheelRotate", "wheel");
}

void WheelRotate::on_update() {
    // One degree per frame, whatever the frame time.
    if (GameObject* w = wheel.get()) w->rotate(glm::vec3(1.0f, 0.0f, 0.0f));
}

void GlobalSmoothRotation::on_update() {
    // Scaling by the frame time keeps the rate steady: a 0.02 s frame turns 1 degree. The final
    // true selects the world's axis; WheelRotate leaves it out.
    game_object().rotate(glm::vec3(0.0f, 50.0f * world().clock().delta_time(), 0.0f), true);
}

void LookAtCamera::on_start() {
    // An authored camera wins. The main camera is looked up only here, so a later change of main
    // camera is not followed.
    if (!lookAtCamera) lookAtCamera = Camera::main(world());
    if (!lookAtCamera) missing(*this, "LookAtCamera", "camera (and no main camera)");
    // Has to come after the lookup above, since this is the only turn in this mode.
    if (lookOnlyOnAwake) face();
}

void LookAtCamera::on_update() {
    if (!lookOnlyOnAwake) face();
}

void LookAtCamera::face() {
    if (Camera* cam = lookAtCamera.get()) {
        const glm::vec3 target = cam->game_object().position();
        // Equal positions give no direction to look along, so the old rotation is kept.
        if (target != game_object().position()) game_object().look_at(target);
    }
}

// Clock --------------------------------------------------------------------------------------------

ClockHands clock_hands(int hour, int minutes, int seconds) {
    // The hour hand creeps with the minutes, and angles past a full turn are left as they are:
    // 15:30 gives 15 + 450 = 465 degrees, the same pose as 105, halfway between 3 and 4.
    return {float(seconds) * 6.0f, float(minutes) * 6.0f, float(minutes) * 0.5f + float(hour) * 30.0f};
}

void props::Clock::on_create() {
    const LocalDateTime now = world().clock().local_now();
    // Each field is filled on its own, so a scene can fix the hour and still take the minute from
    // the device.
    if (minutes < 0) minutes = now.minute;
    if (hour < 0) hour = now.hour;
}

void props::Clock::on_start() {
    pointerSeconds = game_object().find_child("rotation_axis_pointer_seconds");
    pointerMinutes = game_object().find_child("rotation_axis_pointer_minutes");
    pointerHours = game_object().find_child("rotation_axis_pointer_hour");
    if (!pointerSeconds || !pointerMinutes || !pointerHours) missing(*this, "Clock", "pointer child for every hand");
    msecs = 0;
    // Overwrites any authored seconds, unlike the hour and minutes.
    seconds = world().clock().local_now().second;
}

void props::Clock::on_update() {
    // Despite its name, msecs holds seconds: the fraction not yet passed on to the hands.
    msecs += world().clock().delta_time() * clockSpeed;
    // At most one second per frame: a fast clock piles the rest up in msecs.
    if (msecs >= 1.0f) {
        // Subtracting keeps the remainder, 0.02 out of 1.02, so the clock doesn't lose time at
        // each tick.
        msecs -= 1.0f;
        if (++seconds >= 60) {
            seconds = 0;
            if (++minutes >= 60) {
                minutes = 0;
                // The carry runs through all three fields in one frame: 23:59:59 becomes 0:00:00.
                // An authored hour above 23 also returns to 0 here.
                hour = hour >= 23 ? 0 : hour + 1;
            }
        }
    }
    const ClockHands hands = clock_hands(hour, minutes, seconds);
    if (GameObject* p = pointerSeconds.get()) p->set_local_euler_angles({0.0f, 0.0f, hands.seconds});
    if (GameObject* p = pointerMinutes.get()) p->set_local_euler_angles({0.0f, 0.0f, hands.minutes});
    if (GameObject* p = pointerHours.get()) p->set_local_euler_angles({0.0f, 0.0f, hands.hours});
}

void DatumPruefung::on_start() {
    const LocalDateTime today = world().clock().local_now();
    // The year is ignored, so the date matches again every year.
    if (today.day != zielTag || today.month != zielMonat) return;
    if (zielGameObject) zielGameObject->set_active(true);
    else missing(*this, "DatumPruefung", "zielGameObject");
}

// Movement -----------------------------------------------------------------------------------------

void CameraMover::on_start() {
    world().input().set_cursor_lock(CursorLockMode::Locked);
}

void CameraMover::on_fixed_update() {
    const float dt = world().clock().fixed_delta_time();
    Input& in = world().input();
    game_object().rotate(glm::vec3(0.0f, in.axis("Mouse X") * speedX * dt, 0.0f), true);
    // The final true moves along the world's z axis, so the turn above doesn't change the
    // direction.
    game_object().translate(glm::vec3(0.0f, 0.0f, in.axis("Mouse Y") * speedY * dt), true);
}

void CircleMovement::on_start() {
    // This is the centre of the circle, not a point on it: the first step moves the object out by
    // the amplitude.
    nullPosition = game_object().position();
}

void CircleMovement::on_fixed_update() {
    const double g = world().clock().time() * double(frequency);
    const glm::vec3 p = game_object().position();
    // At phase 0 the offset is the full amplitude along +z, a quarter period later along +x. The
    // height is read back each step, so another component can still change it.
    game_object().set_position({nullPosition.x + amplitude * float(std::sin(g)), p.y,
                                nullPosition.z + amplitude * float(std::cos(g))});
}

void SineMovement::on_start() {
    nullPosition = game_object().position();
}

void SineMovement::on_fixed_update() {
    const double g = world().clock().time() * double(frequency);
    const glm::vec3 p = game_object().position();
    // x and z are rebuilt from the start position, so outside changes to them are overwritten;
    // only the height is free.
    game_object().set_position({nullPosition.x + amplitude * float(std::sin(g)), p.y, nullPosition.z});
}

void CounterGravity::on_start() {
    rb = game_object().get_component<Rigidbody>();
    if (!rb) missing(*this, "CounterGravity", "Rigidbody");
}

void CounterGravity::on_fixed_update() {
    // Scaling by mass gives bodies the same acceleration: with the default, 2 kg receives a force
    // of 19.62.
    if (Rigidbody* body = rb.get()) body->add_force(glm::vec3(0.0f, antigravityForce * body->mass, 0.0f));
}

void MoveHover::on_start() {
    tempPosition = game_object().position();
}

void MoveHover::on_fixed_update() {
    // Per step, not per second: the authored speeds are step sizes. The game clock is never
    // scaled, so it is also the real time since the start.
    tempPosition.x += horizontalSpeed;
    tempPosition.y += amplitude * float(std::sin(world().clock().time() + double(verticalSpeed)));
    // tempPosition is the running state and the object's position is never read back, so a move
    // made by other code is overwritten at the next step.
    game_object().set_position(tempPosition);
}

void WobbleEffect::on_start() {
    // Replaces any reference set in the scene with this object.
    rectTransform = &game_object();
    startPosition = glm::vec2(game_object().local_position());
}

void WobbleEffect::on_update() {
    GameObject* rect = rectTransform.get();
    if (!rect) return;
    const float x = startPosition.x + wobbleAmount * float(std::sin(world().clock().time() * double(wobbleSpeed)));
    // The local z is read back and kept, while y returns to its start value each frame.
    rect->set_local_position({x, startPosition.y, rect->local_position().z});
}

} // namespace cw
