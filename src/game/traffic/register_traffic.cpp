/*
 * Describes the street-traffic components to the type registry: each is registered under a string
 * name, followed by its fields, computed properties and operations. The light controllers, light
 * heads and crossing sides form one group; pedestrian hits, jam avoidance and car behaviours form
 * the other. Fields that several types inherit are listed once in templates which work on the
 * builder of the concrete type. Two properties hold no stored value: they are counted from the
 * world's current state whenever they are read.
 */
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

// Pairs each FlickType value with its text. It stands ahead of the registration code because an
// explicit specialization must be declared before any use that would instantiate the primary
// template.
template <>
struct EnumNames<SemaphoreSystem::FlickType> {
    static constexpr std::pair<SemaphoreSystem::FlickType, const char*> names[] = {
        {SemaphoreSystem::FlickType::CarGreen, "CarGreen"},
        {SemaphoreSystem::FlickType::Arrow, "Arrow"},
        {SemaphoreSystem::FlickType::PeopleGreen, "PeopleGreen"},
    };
};

namespace {

// Counts distinct pedestrians, not list entries, by remembering the pointers already counted. If
// the list holds A, A and B and both figures are waiting, the result is 2; if B is not waiting, it
// is 1. The search through the counted ones is linear, so the cost grows with the square of the
// number waiting.
int waiting_passersbies(const SemaphoreMovementSide& side) {
    std::vector<const Passersby*> seen;
    for (const auto& h : side.passersbies) {
        const Passersby* p = h.get();
        // The null test has to come first, since a handle may no longer lead to a figure; only
        // then may waiting() be called.
        if (!p || !p->waiting() || std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        seen.push_back(p);
    }
    return static_cast<int>(seen.size());
}

// Starts from every object in the world tagged as a car or bicycle, climbs to its CrowdVehicle and
// keeps those whose current crossing is this side. Several tagged objects can lead to the same
// vehicle, so vehicles are compared by pointer and counted once. The whole search runs again on
// each read of the property, which matters if something reads it every frame.
int standing_vehicles(const SemaphoreMovementSide& side) {
    // Converted to the base type once, so that the comparison below is between pointers to the
    // same type that crossing() can be matched with.
    const CrossingSignals* self = &side;
    std::vector<GameObject*> objects;
    // Lives across both tag passes, unlike the object list, so a vehicle reached through both tags
    // still counts once.
    std::vector<const CrowdVehicle*> seen;
    for (const char* tag : {"Car", "Bcycle"}) {
        // Emptied before each search so that objects from the first tag are not examined again
        // under the second.
        objects.clear();
        side.world().find_all_with_tag(tag, objects);
        for (GameObject* o : objects) {
            const CrowdVehicle* v = o->get_component_in_parent<CrowdVehicle>();
            // Only a speed above zero counts as driving; zero and negative speeds both count as
            // standing.
            if (!v || v->crossing() != self || v->currentSpeed > 0) continue;
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
    }
    return static_cast<int>(seen.size());
}

// T is the concrete controller being registered, while the members are named through the base
// classes that declare them, so T must derive from OneWaySemaphoreSystem. A new setting in either
// base class belongs here to reach both controllers. curCarLights is not listed: it is working
// state, filled from the registered head groups by on_create and, in the arrow controller, by
// SetFlow.
template <class T>
void controller_fields(TypeBuilder<T> b) {
    b.field(CW_MEMBER(SemaphoreSystem, flickType))
        .field(CW_MEMBER(SemaphoreSystem, currentFlickCount))
        .field(CW_MEMBER(SemaphoreSystem, currentFlickRate))
        .field(CW_MEMBER(SemaphoreSystem, greenFlicking))
        .field(CW_MEMBER(SemaphoreSystem, currentFlickerState))
        .field(CW_MEMBER(SemaphoreSystem, allPeopleLights))
        .field(CW_MEMBER(SemaphoreSystem, greenTime))
        .field(CW_MEMBER(SemaphoreSystem, yellowTime))
        .field(CW_MEMBER(SemaphoreSystem, redTime))
        .field(CW_MEMBER(SemaphoreSystem, peopleTime))
        .field(CW_MEMBER(SemaphoreSystem, flickRate))
        .field(CW_MEMBER(SemaphoreSystem, maxFlickCount))
        .field(CW_MEMBER(OneWaySemaphoreSystem, peopleSemaphoreState))
        .field(CW_MEMBER(OneWaySemaphoreSystem, firstWayCarLights));
}

// The same arrangement for the light heads: the parts that car and pedestrian heads both inherit
// from TLGraphicsControl.
template <class T>
void head_fields(TypeBuilder<T> b) {
    b.field(CW_MEMBER(TLGraphicsControl, greenG))
        .field(CW_MEMBER(TLGraphicsControl, redG))
        .field(CW_MEMBER(TLGraphicsControl, mshG))
        .field(CW_MEMBER(TLGraphicsControl, mshR));
}

void register_lights(TypeRegistry& registry) {
    controller_fields(registry.component<OneWaySemaphoreSystem>("OneWaySemaphoreSystem"));
    // The builder is kept in a variable because it is used twice: first for the fields of the
    // two-way layer, then by controller_fields for those shared with the one-way controller.
    auto arrow = registry.component<TogetherArrowSemaphoreSystem>("TogetherArrowSemaphoreSystem");
    // The rotation's step: 1 and 2 the car phases, 3 the pedestrians, 0 after them.
    arrow.field_with(CW_MEMBER(TwoWaySemaphoreSystem, semState), read_int_between<0, 3>, print_int)
        .field(CW_MEMBER(TwoWaySemaphoreSystem, cachedWay))
        .field(CW_MEMBER(TwoWaySemaphoreSystem, secondWayCarLights))
        .field(CW_MEMBER(TwoWaySemaphoreSystem, blockFirstWay));
    controller_fields(arrow);

    head_fields(registry.component<ViewPeopleSemaphore>("ViewPeopleSemaphore"));
    // Yellow and arrow exist only on car heads, so they are added here and the shared red and
    // green parts follow through head_fields.
    auto car = registry.component<ViewCarSemaphore>("ViewCarSemaphore");
    car.field(CW_MEMBER(ViewCarSemaphore, yellowG))
        .field(CW_MEMBER(ViewCarSemaphore, arrowG))
        .field(CW_MEMBER(ViewCarSemaphore, mshY))
        .field(CW_MEMBER(ViewCarSemaphore, mshA));
    head_fields(car);

    // The flicker property goes through the getter and setter instead of a member, so writing it
    // runs whatever set_flicker does. The three counts have setters with an empty body: a value
    // written to them is dropped, and the next read gives the computed number again.
    registry.component<SemaphoreMovementSide>("SemaphoreMovementSide")
        .field(CW_MEMBER(SemaphoreMovementSide, arrowMoveState))
        .field(CW_MEMBER(SemaphoreMovementSide, forwardMoveState))
        .field(CW_MEMBER(SemaphoreMovementSide, peopleMoveState))
        .field(CW_MEMBER(SemaphoreMovementSide, carSemaphores))
        .field(CW_MEMBER(SemaphoreMovementSide, peopleSemaphores))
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

// Registers the components around the lights. Their settings are plain members, so no accessor
// runs when one is read or written.
void register_street(TypeRegistry& registry) {
    registry.component<NPCStats>("NPCStats")
        .field(CW_MEMBER(NPCStats, hit))
        .field(CW_MEMBER(NPCStats, destroy))
        .field(CW_MEMBER(NPCStats, timeToDestroy))
        .field(CW_MEMBER(NPCStats, boundsMass))
        .field(CW_MEMBER(NPCStats, ragdollElements))
        .field(CW_MEMBER(NPCStats, col));

    registry.component<StartPointTrafficJamAvoider>("StartPointTrafficJamAvoider")
        .field(CW_MEMBER(StartPointTrafficJamAvoider, startPointBool))
        .field(CW_MEMBER(StartPointTrafficJamAvoider, endPointStopperTag));
    registry.component<EndPointTrafficJamAvoider>("EndPointTrafficJamAvoider")
        .field(CW_MEMBER(EndPointTrafficJamAvoider, endPointBool));
    registry.component<CheckTrafficAtStartpoint>("CheckTrafficAtStartpoint")
        .field(CW_MEMBER(CheckTrafficAtStartpoint, checkTraffic));
    // TrafficChecker is registered as an operation, which exposes the method by name beside the
    // data.
    registry.component<TrafficJamAvoider>("TrafficJamAvoider")
        .field(CW_MEMBER(TrafficJamAvoider, startPoint))
        .field(CW_MEMBER(TrafficJamAvoider, endpoint))
        .field(CW_MEMBER(TrafficJamAvoider, colliderTagAiCar))
        .field(CW_MEMBER(TrafficJamAvoider, startPointTag))
        .field(CW_MEMBER(TrafficJamAvoider, endPointTag))
        .field(CW_MEMBER(TrafficJamAvoider, startPointStay))
        .field(CW_MEMBER(TrafficJamAvoider, endPointCollision))
        .operation(CW_MEMBER(TrafficJamAvoider, TrafficChecker));
    // Registered with its name alone, as no field of it is exposed; the same holds for the next
    // type.
    registry.component<SoundGizmo>("SoundGizmo");
    registry.component<StartPointGizmo>("StartPointGizmo");
    registry.component<WaypointGizmo>("WaypointGizmo")
        .field(CW_MEMBER(WaypointGizmo, gizmoSize))
        .field(CW_MEMBER(WaypointGizmo, gizmoColor))
        .field(CW_MEMBER(WaypointGizmo, waypoints));

    registry.component<DisableCarWheenNotMoving>("DisableCarWheenNotMoving")
        .field(CW_MEMBER(DisableCarWheenNotMoving, disableTime))
        .field(CW_MEMBER(DisableCarWheenNotMoving, timer));
    registry.component<HonkWhenCollideWithplayer>("HonkWhenCollideWithplayer")
        .field(CW_MEMBER(HonkWhenCollideWithplayer, triggerTag));
    registry.component<PlayCarAudioSpeed>("PlayCarAudioSpeed")
        .field(CW_MEMBER(PlayCarAudioSpeed, carSpeed));
}

} // namespace

// The one entry point for other code, since both helpers have internal linkage. A new traffic
// component has to be added to one of them to become known to the registry.
void register_traffic(TypeRegistry& registry) {
    // The two packages first: the components' fields refer to their types.
    register_lights(registry);
    register_street(registry);
}

} // namespace cw
