/*
 * Watches road-traffic cars from components on their own objects: one sends a car that stands too
 * long back to its route start, one sounds a horn on contact, one copies the speed out every
 * frame. The two that need the AITrafficCar look it up once, at creation or start, and their
 * updates do nothing without it.
 */
#include "game/traffic/car_behaviours.h"

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "packages/road_traffic/road_traffic.h"

namespace cw {

void DisableCarWheenNotMoving::on_create() {
    car = game_object().get_component<AITrafficCar>();
    if (!car) log::warning(game_object().path() + ": DisableCarWheenNotMoving finds no AITrafficCar on its object");
}

void DisableCarWheenNotMoving::on_update() {
    AITrafficCar* c = car.get();
    if (!c) return;
    const float speed = c->CurrentSpeed();
    // Reversing is moving; exactly 0.1 still counts as standing.
    if (speed < 0 || speed > 0.1f) {
        timer = 0;
        return;
    }
    // With disableTime at 33, a car at speed 0.05 adds up frame times until they reach 33; a
    // single frame at 0.2 or at -0.5 starts the count again from 0.
    timer += world().clock().delta_time();
    if (timer < disableTime) return;
    if (AITrafficController* controller = AITrafficController::Instance(world()); controller && controller->usePooling)
        return;
    // The timer stays: the reset repeats every frame until the car is under way again.
    reset_to_start();
}

void DisableCarWheenNotMoving::reset_to_start() {
    // Dereferenced unchecked, so call this only once on_update has found the car.
    AITrafficCar& c = *car;
    AITrafficWaypointRoute* route = c.startRoute.get();
    // The size test must come before the indexing; a slot can still hold an empty handle, hence
    // the separate null tests.
    AITrafficWaypoint* first = route && route->waypoints.size() >= 2 ? route->waypoints[0].get() : nullptr;
    AITrafficWaypoint* second = first ? route->waypoints[1].get() : nullptr;
    if (!first || !second) {
        // Without a first and a second waypoint there is no start to put the car at, nor a way to face.
        if (!warned_)
            log::warning(game_object().path() + ": the start route needs two waypoints; the standing car is not reset");
        warned_ = true;
        return;
    }
    c.ChangeToRouteWaypoint(first->onReachWaypointSettings);
    // One unit above the waypoint: (5, 0, 2) gives (5, 1, 2). Stop target and new position share
    // this value so that they agree.
    c.stopTarget = first->game_object().position() + glm::vec3(0, 1, 0);
    game_object().set_position(c.stopTarget);
    game_object().look_at(second->game_object().position());
    // Leftover velocity would otherwise carry the car away from its new place.
    if (Rigidbody* rb = c.rigidbody()) rb->set_velocity(glm::vec3(0));
}

void HonkWhenCollideWithplayer::on_start() { sounddata = game_object().get_component<AudioSource>(); }

void HonkWhenCollideWithplayer::on_trigger_enter(Collider& other) {
    if (other.tag() != triggerTag) return;
    if (AudioSource* s = sounddata.get())
        s->Play();
    else
        log::warning(game_object().path() + ": HonkWhenCollideWithplayer has no AudioSource to play");
}

void PlayCarAudioSpeed::on_start() {
    aitrafficcar = game_object().get_component<AITrafficCar>();
    if (!aitrafficcar) log::warning(game_object().path() + ": PlayCarAudioSpeed finds no AITrafficCar on its object");
}

void PlayCarAudioSpeed::on_update() {
    if (AITrafficCar* c = aitrafficcar.get()) carSpeed = c->CurrentSpeed();
}

} // namespace cw
