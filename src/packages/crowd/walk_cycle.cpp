/*
 * Animates children of a moving object from the distance that object covered since the last frame.
 * Both components record rest poses and a starting position in `on_start`; in `on_late_update`
 * they compare the object's place with `last_`, turn the distance into an angle and write it on
 * top of the rest pose. The free functions do the arithmetic and touch no object. Poses are built
 * from the stored rest each time, so errors do not add up over frames.
 */
#include "packages/crowd/walk_cycle.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "scene/reflect_build.h"

namespace cw {

namespace {

constexpr float kTwoPi = 6.28318530718f;

glm::quat about_x(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }

// The limit scales with the frame: at dt 0.02 a move beyond 20 * 0.02 = 0.4 m is a placement. A
// zero or negative dt counts as one too, since no speed can be derived from it.
bool is_placement(float distance, float dt) { return dt <= 0.0f || distance > kPlacementSpeed * dt; }

} // namespace

LimbSwing limb_swing(float phase, float amplitude, float arm_share) {
    // With phase at a quarter cycle, amplitude 28 and share 0.7, s is 28: the legs get -28 and 28,
    // the arms 19.6 and -19.6.
    const float s = std::sin(phase) * amplitude;
    return {-s, s, s * arm_share, -s * arm_share};
}

float swing_amplitude(float speed, float full_speed, float max_swing) {
    // Without a usable full speed there is nothing to divide by, so any movement gives the whole
    // swing.
    if (full_speed <= 0.0f) return speed > 0.0f ? max_swing : 0.0f;
    return max_swing * std::clamp(speed / full_speed, 0.0f, 1.0f);
}

float hip_drop(float leg_degrees, float hip_height) {
    // The cosine is even, so a leg swung forward or back gives the same drop: 28 degrees on a 0.92
    // m hip is about 0.11 m.
    return hip_height * (1.0f - std::cos(glm::radians(leg_degrees)));
}

float walked_distance(const glm::vec3& from, const glm::vec3& to, float dt) {
    // Height is left out, so being lifted or dropped does not advance the stride.
    const float d = glm::length(glm::vec2(to.x - from.x, to.z - from.z));
    return is_placement(d, dt) ? 0.0f : d;
}

float rolled_distance(const glm::vec3& from, const glm::vec3& to, const glm::vec3& forward, float dt) {
    const glm::vec3 step = to - from;
    // The placement test takes the whole step, height included, while the result keeps only the
    // part along `forward`: a sideways slide gives 0 and reversing gives a negative distance.
    if (is_placement(glm::length(step), dt)) return 0.0f;
    return glm::dot(step, forward);
}

// WalkCycle ---------------------------------------------------------------------------------------

void WalkCycle::on_start() {
    // `pose` fills its angles in this same order; change both together.
    const ObjectRef* refs[4] = {&legLeft, &legRight, &armLeft, &armRight};
    const char* names[4] = {"legLeft", "legRight", "armLeft", "armRight"};
    for (int i = 0; i < 4; ++i) {
        limbs_[i].object = *refs[i];
        if (GameObject* o = refs[i]->get()) limbs_[i].rest = o->local_rotation();
        else log::warning(game_object().path() + ": WalkCycle has no " + names[i] + "; that limb stays still");
    }
    body_.clear();
    body_.reserve(body.size());
    for (const ObjectRef& part : body) {
        if (GameObject* o = part.get()) body_.push_back({part, o->local_position()});
        else log::warning(game_object().path() + ": WalkCycle has an empty body part; it does not sink");
    }
    // Without this the first frame would measure a step from the world's zero point.
    last_ = game_object().position();
}

void WalkCycle::on_late_update() {
    const float dt = world().clock().delta_time();
    const glm::vec3 now = game_object().position();
    const float walked = walked_distance(last_, now, dt);
    // Stored even when the move was a placement, so a jump is dropped once and the next step
    // counts from the new place.
    last_ = now;

    const float target = dt > 0.0f ? swing_amplitude(walked / dt, fullSpeed, maxSwing) : 0.0f;
    // Eases to the new amplitude, so starting and stopping take a moment and a stop ends at rest.
    const float rate = maxSwing / std::max(settle, 1e-3f);
    // With the defaults the rate is 28 / 0.25 = 112 degrees per second, at most 2.24 per frame at
    // dt 0.02. The clamp lets the last change be exactly the remainder, so the amplitude really
    // reaches 0 and the test for standing below can be exact.
    const float change = std::clamp(target - amplitude, -rate * dt, rate * dt);
    amplitude = std::max(0.0f, amplitude + change);
    // A walk of 0.35 m at stride 1.4 is a quarter cycle. A stride of zero or less freezes the
    // phase.
    if (stride > 0.0f) phase = std::fmod(phase + walked / stride * kTwoPi, kTwoPi);

    if (amplitude == 0.0f && posed_at_rest_) return; // standing: nothing to write
    pose();
}

void WalkCycle::pose() {
    const LimbSwing swing = limb_swing(phase, amplitude, armShare);
    const float angles[4] = {swing.leg_left, swing.leg_right, swing.arm_left, swing.arm_right};
    for (int i = 0; i < 4; ++i)
        if (GameObject* o = limbs_[i].object.get()) o->set_local_rotation(limbs_[i].rest * about_x(angles[i]));
    // Both legs swing by the same angle on opposite sides, so the left one's drop serves for both.
    const glm::vec3 sink(0.0f, hip_drop(swing.leg_left, hipHeight), 0.0f);
    for (const Part& part : body_)
        if (GameObject* o = part.object.get()) o->set_local_position(part.rest - sink);
    // Set only after a pose at amplitude 0 was written, so the limbs get their exact rest once
    // before the writes stop.
    posed_at_rest_ = amplitude == 0.0f;
}

// RollingWheels -----------------------------------------------------------------------------------

void RollingWheels::on_start() {
    wheels_.clear();
    wheels_.reserve(wheels.size());
    for (const ObjectRef& w : wheels) {
        if (GameObject* o = w.get()) wheels_.push_back({w, o->local_rotation()});
        else log::warning(game_object().path() + ": RollingWheels has an empty wheel; it stays still");
    }
    last_ = game_object().position();
}

void RollingWheels::on_late_update() {
    const glm::vec3 now = game_object().position();
    const float rolled = rolled_distance(last_, now, game_object().forward(), world().clock().delta_time());
    last_ = now;
    if (rolled == 0.0f || radius <= 0.0f) return; // standing: the wheels keep their angle
    // Arc over radius: 0.032 m on a 0.32 m wheel is 0.1 rad, about 5.7 degrees. `fmod` keeps the
    // sign, so reversing can leave the angle negative.
    angle = std::fmod(angle + glm::degrees(rolled / radius), 360.0f);
    const glm::quat turn = about_x(angle);
    for (const Wheel& w : wheels_)
        if (GameObject* o = w.object.get()) o->set_local_rotation(w.rest * turn);
}

void register_walk_cycle(TypeRegistry& registry) {
    registry.component<WalkCycle>("WalkCycle")
        .field(CW_MEMBER(WalkCycle, armLeft))
        .field(CW_MEMBER(WalkCycle, armRight))
        .field(CW_MEMBER(WalkCycle, legLeft))
        .field(CW_MEMBER(WalkCycle, legRight))
        .field(CW_MEMBER(WalkCycle, body))
        .field(CW_MEMBER(WalkCycle, hipHeight))
        .field(CW_MEMBER(WalkCycle, stride))
        .field(CW_MEMBER(WalkCycle, maxSwing))
        .field(CW_MEMBER(WalkCycle, armShare))
        .field(CW_MEMBER(WalkCycle, fullSpeed))
        .field(CW_MEMBER(WalkCycle, settle))
        .field(CW_MEMBER(WalkCycle, phase))
        .field(CW_MEMBER(WalkCycle, amplitude));
    registry.component<RollingWheels>("RollingWheels")
        .field(CW_MEMBER(RollingWheels, wheels))
        .field(CW_MEMBER(RollingWheels, radius))
        .field(CW_MEMBER(RollingWheels, angle));
}

} // namespace cw
