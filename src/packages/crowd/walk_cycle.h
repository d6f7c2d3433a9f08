// Figures and vehicles that move by their transform, made to look as if they walked or rolled:
// `WalkCycle` swings a figure's arms and legs and `RollingWheels` turns a vehicle's wheels, both
// from how far their object moved since the last frame. So whatever moves them (an agent, a route,
// a script) drives the motion, a standing figure stands still and a parked car's wheels rest.
//
// Scene set-up: the limbs and wheels are child objects whose origin is their joint or hub (the
// props models are made so); the component sits on the object that moves. Each limb and wheel
// keeps its authored rotation as its rest pose and is turned about its own x axis from there.
#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"

namespace cw {

// A move faster than this in one frame is a placement (a spawn, a reset), not a step.
inline constexpr float kPlacementSpeed = 20.0f; // m/s

// Degrees about x of each limb for a stride phase (radians) and a leg amplitude (degrees): the
// legs swing opposite each other and each arm opposite its leg, by `arm_share` of the legs.
// Negative angles swing a hanging limb forward (+z).
struct LimbSwing {
    float leg_left = 0, leg_right = 0, arm_left = 0, arm_right = 0;
};
LimbSwing limb_swing(float phase, float amplitude, float arm_share);

// The leg amplitude for a walking speed: in proportion up to `full_speed`, then `max_swing`.
float swing_amplitude(float speed, float full_speed, float max_swing);

// How far the hips sink when the legs swing `leg_degrees` from straight down, so that the feet of
// legs `hip_height` long stay on the ground.
float hip_drop(float leg_degrees, float hip_height);

class WalkCycle : public Component {
public:
    ObjectRef armLeft, armRight, legLeft, legRight;
    // The figure's parts that sink with the hips (torso, head, arms, legs): children of the
    // object, lowered from their authored places. Empty: nothing sinks (a rider on a saddle).
    std::vector<ObjectRef> body;
    float hipHeight = 0.92f; // metres from the hip joints to the soles
    float stride = 1.4f;    // metres walked per full cycle (two steps)
    float maxSwing = 28.0f; // degrees of a leg's swing at `fullSpeed` and above
    float armShare = 0.7f;  // the arms' swing as a share of the legs'
    float fullSpeed = 1.4f; // m/s
    float settle = 0.25f;   // seconds to reach a new amplitude (starting, stopping)
    // Read-only: where in the cycle the figure is (radians) and its legs' amplitude (degrees).
    float phase = 0;
    float amplitude = 0;

protected:
    void on_start() override;
    void on_late_update() override;

private:
    struct Limb {
        ObjectRef object;
        glm::quat rest{1, 0, 0, 0};
    };
    struct Part {
        ObjectRef object;
        glm::vec3 rest{0.0f};
    };
    void pose();
    Limb limbs_[4]; // leg left, leg right, arm left, arm right
    std::vector<Part> body_; // made once at the start
    glm::vec3 last_{0.0f};
    bool posed_at_rest_ = true;
};

class RollingWheels : public Component {
public:
    std::vector<ObjectRef> wheels;
    float radius = 0.32f; // metres
    // Read-only: degrees rolled so far (forward positive), kept within one turn.
    float angle = 0;

protected:
    void on_start() override;
    void on_late_update() override;

private:
    struct Wheel {
        ObjectRef object;
        glm::quat rest{1, 0, 0, 0};
    };
    std::vector<Wheel> wheels_; // made once at the start
    glm::vec3 last_{0.0f};
};

// The distance along `forward` (signed) and across the ground between two positions of an object
// one frame apart, or 0 for a placement (faster than kPlacementSpeed for the frame time).
float rolled_distance(const glm::vec3& from, const glm::vec3& to, const glm::vec3& forward, float dt);
float walked_distance(const glm::vec3& from, const glm::vec3& to, float dt);

class TypeRegistry;
void register_walk_cycle(TypeRegistry& registry);

} // namespace cw
