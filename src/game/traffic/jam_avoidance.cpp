/*
 * Keeps cars from piling up at a route's ends by switching blocking colliders and by stopping or
 * starting cars. The start point's component turns trigger events into an occupied flag, and the
 * same step switches its tagged stoppers and its colour. The check component reads that flag
 * through the object named "StartPoint" and enables one named stopper. The car's own avoider works
 * separately, from two flags that its enter and stay events refresh before each decision.
 */
#include "game/traffic/jam_avoidance.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "packages/road_traffic/road_traffic.h"

namespace cw {
namespace {

// A car's avoider logs on every physics step that it touches a volume, so its lines are built in
// a stack buffer rather than a string (they are far shorter than the buffer).
template <class... Args>
void log_info(fmt::format_string<Args...> format, Args&&... args) {
    char line[128];
    // format_to_n writes at most 128 characters and adds no terminator, but reports the full
    // untruncated length: for a 150-character line size is 150, and the min below keeps the view
    // at 128.
    const auto written = fmt::format_to_n(line, sizeof line, format, std::forward<Args>(args)...);
    log::info(std::string_view(line, std::min(written.size, sizeof line)));
}

} // namespace

// ---- start point -----------------------------------------------------------------------------

void StartPointTrafficJamAvoider::on_start() {
    startPointColl = game_object().get_component<Collider>();
    rend = game_object().get_component<Renderer>();
    std::vector<GameObject*> found;
    world().find_all_with_tag(endPointStopperTag, found);
    // Cleared before filling so that the list holds only what this search found.
    endPointStoppers.clear();
    for (GameObject* o : found) endPointStoppers.push_back(o);
    // Needs the filled list; the road starts open, matching startPointBool's initial false.
    stoppers(false);
}

void StartPointTrafficJamAvoider::stoppers(bool on) {
    for (auto& s : endPointStoppers)
        if (GameObject* o = s.get())
            if (Collider* c = o->get_component<Collider>()) {
                c->set_enabled(on);
                // With several stoppers this ends up as the last one that has a collider.
                endPointStopperColl = c;
            }
}

void StartPointTrafficJamAvoider::occupied(bool on) {
    // Flag, stoppers and colour change together here, so they cannot disagree. Repeated calls with
    // the same value, as each stay event makes, just set the same state again.
    startPointBool = on;
    stoppers(on);
    if (Renderer* r = rend.get())
        if (Material* m = r->material()) m->set_color(on ? colorTrue : colorFalse);
}

void StartPointTrafficJamAvoider::on_trigger_enter(Collider& other) {
    if (other.compare_tag("AiCar")) occupied(true);
}
void StartPointTrafficJamAvoider::on_trigger_stay(Collider& other) {
    if (other.compare_tag("AiCar")) occupied(true);
}
// A car leaving frees the start point even while another is still on it; that one's next stay
// occupies it again.
void StartPointTrafficJamAvoider::on_trigger_exit(Collider& other) {
    if (other.compare_tag("AiCar")) occupied(false);
}

// ---- end point -------------------------------------------------------------------------------

void EndPointTrafficJamAvoider::on_start() { endPointColl = game_object().get_component<Collider>(); }
void EndPointTrafficJamAvoider::on_trigger_enter(Collider& other) {
    if (other.compare_tag("AiCar")) endPointBool = true;
}
void EndPointTrafficJamAvoider::on_trigger_stay(Collider& other) {
    if (other.compare_tag("AiCar")) endPointBool = true;
}
void EndPointTrafficJamAvoider::on_trigger_exit(Collider& other) {
    if (other.compare_tag("AiCar")) endPointBool = false;
}

// ---- check at the start point ----------------------------------------------------------------

void CheckTrafficAtStartpoint::on_start() {
    GameObject& self = game_object();
    startPointScript = self.get_component<StartPointTrafficJamAvoider>();
    endPointScript = self.get_component<EndPointTrafficJamAvoider>();
    if (GameObject* o = checkTraffic.get()) checkTrafficColl = o->get_component<Collider>();
    car = self.get_component<AITrafficCar>();
    aitrafficcontroller = self.get_component<AITrafficController>();
    endPointStopper = world().find("EndpointStopper");
    if (GameObject* o = endPointStopper.get()) endPointStopperColl = o->get_component<Collider>();
    // Starts with the stopper off; from here on this component only ever turns it on.
    if (Collider* c = endPointStopperColl.get())
        c->set_enabled(false);
    else
        log::warning(self.path() + ": CheckTrafficAtStartpoint finds no \"EndpointStopper\" with a collider");
    // May find nothing yet; start_point_occupied repeats the search when the flag is needed.
    if (GameObject* o = world().find("StartPoint")) start_point_ = o->get_component<StartPointTrafficJamAvoider>();
}

bool CheckTrafficAtStartpoint::start_point_occupied() {
    // Searches again on each call while the handle is empty, so a start point that appears later
    // is picked up; the warning below is still logged only once.
    if (!start_point_)
        if (GameObject* o = world().find("StartPoint")) start_point_ = o->get_component<StartPointTrafficJamAvoider>();
    if (StartPointTrafficJamAvoider* s = start_point_.get()) return s->startPointBool;
    if (!warned_)
        log::warning(game_object().path() +
                     ": no active \"StartPoint\" with a StartPointTrafficJamAvoider; the start point counts as free");
    warned_ = true;
    return false;
}

void CheckTrafficAtStartpoint::on_trigger_enter(Collider& other) {
    if (other.name() != "EndPoint") return;
    const bool occupied = start_point_occupied();
    log::info(format_bool(occupied));
    if (occupied) {
        if (Collider* c = endPointStopperColl.get()) c->set_enabled(true);
        log::info("Aktiv");
    }
}

void CheckTrafficAtStartpoint::on_trigger_stay(Collider& other) {
    if (other.name() == "Endpoint" && start_point_occupied())
        if (Collider* c = endPointStopperColl.get()) c->set_enabled(true);
}

// ---- the car's own avoider -------------------------------------------------------------------

void TrafficJamAvoider::on_start() {
    if (GameObject* o = startPoint.get()) colliderStart = o->get_component<Collider>();
    if (GameObject* o = endpoint.get()) colliderEnd = o->get_component<Collider>();
    car = game_object().get_component<AITrafficCar>();
    if (!car) log::warning(game_object().path() + ": TrafficJamAvoider finds no AITrafficCar on its object");
    // Both flags start false, so the car is left alone until a trigger event sets one.
    startPointStay = false;
    endPointCollision = false;
}

void TrafficJamAvoider::on_trigger_stay(Collider& other) {
    // Overwritten by each stay event, so touching a collider with another tag clears it. There is
    // no exit handler: after the last contact the value remains.
    startPointStay = other.tag() == colliderTagAiCar;
    TrafficChecker();
    log_info("Startpunkt getriggert: {}", bool_text(startPointStay));
}

void TrafficJamAvoider::on_trigger_enter(Collider& other) {
    // Judged on entry only, and kept until the next collider enters.
    endPointCollision = other.tag() == colliderTagAiCar;
    TrafficChecker();
    log_info("Endpunkt getriggert: {}", bool_text(endPointCollision));
}

void TrafficJamAvoider::TrafficChecker() {
    log_info("TrafficChecker() ausgeführt getriggert: Startpunkt:{}Endpunkt: {}", bool_text(startPointStay),
             bool_text(endPointCollision));
    AITrafficCar* c = car.get();
    // The start flag wins: with both true the car stops. With only the end flag true it starts,
    // and with both false no command is sent, so the car keeps its last one.
    if (startPointStay) {
        if (c) c->StopDriving();
        log::info("StopDriving");
    } else if (endPointCollision) {
        if (c) c->StartDriving();
        log::info("StartDriving");
    }
}

} // namespace cw
