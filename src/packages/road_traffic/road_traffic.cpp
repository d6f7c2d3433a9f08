/*
 * Drives cars along looping lists of waypoints and keeps one traffic controller per world. A route
 * numbers its waypoints when created; a car then takes its start route and, in each fixed step,
 * finds its target, senses ahead, adjusts its speed, and turns and moves. `currentWaypoint`
 * indexes the route's list and is the link between the two, so the stored waypoint numbers have to
 * match list positions. The controller is reached through a world service that holds a handle to
 * it.
 */
#include "packages/road_traffic/road_traffic.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "scene/reflect_build.h"

namespace cw {

namespace {
// Kept as a world service rather than a static, so that each world has its own controller.
struct TrafficRegistry : WorldService {
    explicit TrafficRegistry(World&) {}
    Handle<AITrafficController> controller;
};
} // namespace

void AITrafficWaypointRoute::on_create() {
    for (size_t i = 0; i < waypoints.size(); ++i)
        if (AITrafficWaypoint* w = waypoints[i].get()) {
            // Empty slots are skipped but still use up a number, so the index stays the position
            // in the list. A waypoint listed in two routes keeps the settings of whichever was
            // created last.
            w->onReachWaypointSettings.waypointIndexnumber = static_cast<int>(i);
            w->onReachWaypointSettings.parentRoute = this;
        }
}

AITrafficController* AITrafficController::Instance(World& world) {
    return world.service<TrafficRegistry>().controller.get();
}

void AITrafficController::on_enable() {
    auto& reg = world().service<TrafficRegistry>();
    // Enabling the registered controller again passes this test; only a different one is turned
    // away.
    if (reg.controller && reg.controller.get() != this) {
        log::warning(game_object().path() + ": a second AITrafficController is ignored");
        return;
    }
    reg.controller = this;
}

void AITrafficController::on_disable() {
    auto& reg = world().service<TrafficRegistry>();
    // Only the registered controller clears the entry, so disabling an ignored second one does not
    // remove the first.
    if (reg.controller.get() == this) reg.controller.reset();
}

void AITrafficCar::on_start() {
    rb_ = game_object().get_component<Rigidbody>();
    if (!rb_) log::warning(game_object().path() + ": AITrafficCar has no Rigidbody; it is not seen by triggers");
    // A copy, so `ChangeToRouteWaypoint` can switch routes while the authored start route stays as
    // it was.
    route_ = startRoute;
    if (!route_ || route_->waypoints.empty())
        log::warning(game_object().path() + ": AITrafficCar has no start route with waypoints; it stands");
}

void AITrafficCar::ChangeToRouteWaypoint(const AITrafficWaypointSettings& settings) {
    // Settings without a parent route change only the index within the present route.
    if (settings.parentRoute) route_ = settings.parentRoute;
    currentWaypoint = settings.waypointIndexnumber;
    speed_ = 0;
}

void AITrafficCar::on_fixed_update() {
    AITrafficWaypointRoute* route = route_.get();
    if (!route || route->waypoints.empty()) return;
    const int n = static_cast<int>(route->waypoints.size());
    // The index can come from the scene or from another route's settings, so an out-of-range value
    // starts again at the first waypoint.
    if (currentWaypoint < 0 || currentWaypoint >= n) currentWaypoint = 0;
    AITrafficWaypoint* target = route->waypoints[static_cast<size_t>(currentWaypoint)].get();
    if (!target) {
        // An empty slot costs one fixed step without movement, and the speed is kept for the next.
        currentWaypoint = (currentWaypoint + 1) % n;
        return;
    }
    const float dt = world().clock().fixed_delta_time();
    GameObject& self = game_object();
    const glm::vec3 pos = self.position();
    const glm::vec3 fwd = self.forward();

    // The sensor: anything solid ahead of the front (stoppers, cars, the player).
    blocked_ = false;
    RaycastHit hit;
    const glm::vec3 from = pos + glm::vec3(0, 0.6f, 0) + fwd * frontOffset;
    // At 10 m/s with the default length the ray reaches 5 + 5 = 10 m. Rolling backwards does not
    // shorten it below `sensorLength`.
    const float reach = sensorLength + std::max(speed_, 0.0f) * 0.5f;
    if (world().physics().raycast(from, fwd, hit, reach) && hit.collider && &hit.collider->object() != &self &&
        !hit.collider->object().is_descendant_of(self))
        blocked_ = true;

    const float limit = std::min(topSpeed, target->onReachWaypointSettings.speedLimit);
    const float wanted = isDriving && !blocked_ ? limit : 0.0f;
    // Both branches stop exactly at the wanted speed, so the car does not oscillate around it.
    // From 10 m/s with a braking power of 8, standing still takes 1.25 s. A negative speed is
    // brought up through the first branch.
    if (speed_ < wanted)
        speed_ = std::min(wanted, speed_ + accelerationPower * dt);
    else
        speed_ = std::max(wanted, speed_ - brakingPower * dt);

    const glm::vec3 goal = target->game_object().position();
    glm::vec3 to = goal - pos;
    // The target's height is ignored, so the car keeps its own height and stays level.
    to.y = 0;
    const float dist = glm::length(to);
    // Within a metre the next waypoint takes over and this step ends without a move. It also keeps
    // the division below away from a zero distance. On a route with a single waypoint the modulo
    // gives the same one, so the car stays there.
    if (dist < 1.0f) {
        currentWaypoint = (currentWaypoint + 1) % n;
        return;
    }
    const glm::vec3 dir = to / dist;
    // Turn towards the waypoint, then move along the heading.
    self.look_at(pos + dir);
    self.set_position(pos + dir * (speed_ * dt));
    // The position is set directly, and the body gets the velocity that matches the move. A car
    // without a Rigidbody drives all the same.
    if (Rigidbody* rb = rb_.get()) rb->set_velocity(dir * speed_);
}

void register_road_traffic(TypeRegistry& registry) {
    registry.component<AITrafficController>("AITrafficController")
        .field(CW_MEMBER(AITrafficController, usePooling));
    // The limit sits inside the settings struct, so it is exposed through accessors. The index and
    // parent route are not exposed because `on_create` fills them in.
    registry.component<AITrafficWaypoint>("AITrafficWaypoint")
        .property<float>(
            "speedLimit", [](const AITrafficWaypoint& w) { return w.onReachWaypointSettings.speedLimit; },
            [](AITrafficWaypoint& w, float v) { w.onReachWaypointSettings.speedLimit = v; });
    registry.component<AITrafficWaypointRoute>("AITrafficWaypointRoute")
        .field(CW_MEMBER(AITrafficWaypointRoute, waypoints));
    registry.component<AITrafficCar>("AITrafficCar")
        .field(CW_MEMBER(AITrafficCar, startRoute))
        .field(CW_MEMBER(AITrafficCar, topSpeed))
        .field(CW_MEMBER(AITrafficCar, accelerationPower))
        .field(CW_MEMBER(AITrafficCar, brakingPower))
        .field(CW_MEMBER(AITrafficCar, sensorLength))
        .field(CW_MEMBER(AITrafficCar, frontOffset))
        .field(CW_MEMBER(AITrafficCar, isDriving))
        .field(CW_MEMBER(AITrafficCar, stopTarget))
        .field(CW_MEMBER(AITrafficCar, currentWaypoint))
        .operation(CW_MEMBER(AITrafficCar, StartDriving))
        .operation(CW_MEMBER(AITrafficCar, StopDriving));
}

} // namespace cw
