#include "game/traffic/register_traffic.h"

#include <algorithm>
#include <vector>

#include "core/game_object.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "game/traffic/car_behaviours.h"
#include "game/traffic/crossing_sides.h"
#include "game/traffic/jam_avoidance.h"
#include "game/traffic/light_heads.h"
#include "game/traffic/pedestrian_hits.h"
#include "game/traffic/traffic_lights.h"
#include "packages/crowd/crowd.h"
#include "packages/road_traffic/road_traffic.h"
#include "scene/reflect_checks.h"

namespace cw {

template <>
struct EnumNames<SemaphoreSystem::FlickType> {
    static constexpr std::pair<SemaphoreSystem::FlickType, const char*> names[] = {
        {SemaphoreSystem::FlickType::CarGreen, "CarGreen"},
        {SemaphoreSystem::FlickType::Arrow, "Arrow"},
        {SemaphoreSystem::FlickType::PeopleGreen, "PeopleGreen"},
    };
};

namespace {

int waiting_passersbies(const SemaphoreMovementSide& side) {
    std::vector<const Passersby*> seen;
    for (const auto& h : side.passersbies) {
        const Passersby* p = h.get();
        if (!p || !p->waiting() || std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        seen.push_back(p);
    }
    return static_cast<int>(seen.size());
}

int standing_vehicles(const SemaphoreMovementSide& side) {
    const CrossingSignals* self = &side;
    std::vector<GameObject*> objects;
    std::vector<const CrowdVehicle*> seen;
    for (const char* tag : {"Car", "Bcycle"}) {
        objects.clear();
        side.world().find_all_with_tag(tag, objects);
        for (GameObject* o : objects) {
            const CrowdVehicle* v = o->get_component_in_parent<CrowdVehicle>();
            if (!v || v->crossing() != self || v->currentSpeed > 0) continue;
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
    }
    return static_cast<int>(seen.size());
}

template <class T>
void controller_fields(TypeBuilder<T> b) {
    b.field("flickType", &SemaphoreSystem::flickType)
        .field("currentFlickCount", &SemaphoreSystem::currentFlickCount)
        .field("currentFlickRate", &SemaphoreSystem::currentFlickRate)
        .field("greenFlicking", &SemaphoreSystem::greenFlicking)
        .field("currentFlickerState", &SemaphoreSystem::currentFlickerState)
        .field("allPeopleLights", &SemaphoreSystem::allPeopleLights)
        .field("greenTime", &SemaphoreSystem::greenTime)
        .field("yellowTime", &SemaphoreSystem::yellowTime)
        .field("redTime", &SemaphoreSystem::redTime)
        .field("peopleTime", &SemaphoreSystem::peopleTime)
        .field("flickRate", &SemaphoreSystem::flickRate)
        .field("maxFlickCount", &SemaphoreSystem::maxFlickCount)
        .field("peopleSemaphoreState", &OneWaySemaphoreSystem::peopleSemaphoreState)
        .field("firstWayCarLights", &OneWaySemaphoreSystem::firstWayCarLights);
}

template <class T>
void head_fields(TypeBuilder<T> b) {
    b.field("greenG", &TLGraphicsControl::greenG)
        .field("redG", &TLGraphicsControl::redG)
        .field("mshG", &TLGraphicsControl::mshG)
        .field("mshR", &TLGraphicsControl::mshR);
}

void register_lights(TypeRegistry& registry) {
    controller_fields(registry.component<OneWaySemaphoreSystem>("OneWaySemaphoreSystem"));
    auto arrow = registry.component<TogetherArrowSemaphoreSystem>("TogetherArrowSemaphoreSystem");
    // The rotation's step: 1 and 2 the car phases, 3 the pedestrians, 0 after them.
    arrow.field_with("semState", &TwoWaySemaphoreSystem::semState, read_int_between<0, 3>, print_int)
        .field("cachedWay", &TwoWaySemaphoreSystem::cachedWay)
        .field("secondWayCarLights", &TwoWaySemaphoreSystem::secondWayCarLights)
        .field("blockFirstWay", &TwoWaySemaphoreSystem::blockFirstWay);
    controller_fields(arrow);

    head_fields(registry.component<ViewPeopleSemaphore>("ViewPeopleSemaphore"));
    auto car = registry.component<ViewCarSemaphore>("ViewCarSemaphore");
    car.field("yellowG", &ViewCarSemaphore::yellowG)
        .field("arrowG", &ViewCarSemaphore::arrowG)
        .field("mshY", &ViewCarSemaphore::mshY)
        .field("mshA", &ViewCarSemaphore::mshA);
    head_fields(car);

    registry.component<SemaphoreMovementSide>("SemaphoreMovementSide")
        .field("arrowMoveState", &SemaphoreMovementSide::arrowMoveState)
        .field("forwardMoveState", &SemaphoreMovementSide::forwardMoveState)
        .field("peopleMoveState", &SemaphoreMovementSide::peopleMoveState)
        .field("carSemaphores", &SemaphoreMovementSide::carSemaphores)
        .field("peopleSemaphores", &SemaphoreMovementSide::peopleSemaphores)
        .property<bool>(
            "flicker", [](const SemaphoreMovementSide& s) { return s.get_flicker(); },
            [](SemaphoreMovementSide& s, bool on) { s.set_flicker(on); })
        .property<int>(
            "PassersbiesOnCrosswalk", [](const SemaphoreMovementSide& s) { return s.PassersbiesOnCrosswalk(); },
            [](SemaphoreMovementSide&, int) {})
        // Read-only counts for tours and the inspector: listed pedestrians standing at red (each
        // figure once), and population cars and bicycles standing inside this side's volume.
        .property<int>("waitingPassersbies", waiting_passersbies, [](SemaphoreMovementSide&, int) {})
        .property<int>("standingVehicles", standing_vehicles, [](SemaphoreMovementSide&, int) {});
}

void register_street(TypeRegistry& registry) {
    registry.component<NPCStats>("NPCStats")
        .field("hit", &NPCStats::hit)
        .field("destroy", &NPCStats::destroy)
        .field("timeToDestroy", &NPCStats::timeToDestroy)
        .field("boundsMass", &NPCStats::boundsMass)
        .field("ragdollElements", &NPCStats::ragdollElements)
        .field("col", &NPCStats::col);

    registry.component<StartPointTrafficJamAvoider>("StartPointTrafficJamAvoider")
        .field("startPointBool", &StartPointTrafficJamAvoider::startPointBool)
        .field("endPointStopperTag", &StartPointTrafficJamAvoider::endPointStopperTag);
    registry.component<EndPointTrafficJamAvoider>("EndPointTrafficJamAvoider")
        .field("endPointBool", &EndPointTrafficJamAvoider::endPointBool);
    registry.component<CheckTrafficAtStartpoint>("CheckTrafficAtStartpoint")
        .field("checkTraffic", &CheckTrafficAtStartpoint::checkTraffic);
    registry.component<TrafficJamAvoider>("TrafficJamAvoider")
        .field("startPoint", &TrafficJamAvoider::startPoint)
        .field("endpoint", &TrafficJamAvoider::endpoint)
        .field("colliderTagAiCar", &TrafficJamAvoider::colliderTagAiCar)
        .field("startPointTag", &TrafficJamAvoider::startPointTag)
        .field("endPointTag", &TrafficJamAvoider::endPointTag)
        .field("startPointStay", &TrafficJamAvoider::startPointStay)
        .field("endPointCollision", &TrafficJamAvoider::endPointCollision)
        .operation("TrafficChecker", &TrafficJamAvoider::TrafficChecker);
    registry.component<SoundGizmo>("SoundGizmo");
    registry.component<StartPointGizmo>("StartPointGizmo");
    registry.component<WaypointGizmo>("WaypointGizmo")
        .field("gizmoSize", &WaypointGizmo::gizmoSize)
        .field("gizmoColor", &WaypointGizmo::gizmoColor)
        .field("waypoints", &WaypointGizmo::waypoints);

    registry.component<DisableCarWheenNotMoving>("DisableCarWheenNotMoving")
        .field("disableTime", &DisableCarWheenNotMoving::disableTime)
        .field("timer", &DisableCarWheenNotMoving::timer);
    registry.component<HonkWhenCollideWithplayer>("HonkWhenCollideWithplayer")
        .field("triggerTag", &HonkWhenCollideWithplayer::triggerTag);
    registry.component<PlayCarAudioSpeed>("PlayCarAudioSpeed")
        .field("carSpeed", &PlayCarAudioSpeed::carSpeed);
}

} // namespace

void register_traffic(TypeRegistry& registry) {
    // The two packages first: the components' fields refer to their types.
    register_lights(registry);
    register_street(registry);
}

} // namespace cw
