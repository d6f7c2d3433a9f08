/*
 * Runs the parcel, drone, pizza and cargo bike props through the component callbacks. Some types
 * check their references or look up components in on_start; the frame, physics-step, trigger and
 * collision callbacks then act on what is there. A reference that resolves to nothing makes the
 * callback skip its work, mostly with a logged warning, so an incompletely set up scene keeps
 * running. The station is the one place where two of these types work together:
 * PaketStationChecker finds the PaketAbgabeBool on its own object at the start and sets its flag
 * on a collision.
 */
#include "game/props/parcels.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"

namespace cw {

namespace {
// Returns void so that a callback can log and leave in one statement, as in `return missing(...)`.
void missing(const Component& c, const char* type, const char* what) {
    log::warning(std::string(type) + " on " + c.game_object().path() + ": no " + what);
}
} // namespace

// Drone --------------------------------------------------------------------------------------------

void DroneWaypoint::on_start() {
    if (waypoints.empty()) missing(*this, "DroneWaypoint", "waypoints");
}

void DroneWaypoint::on_update() {
    if (waypoints.empty()) return;
    // The path is flown once: past the last waypoint the drone stays there.
    const int last = int(waypoints.size()) - 1;
    // `current` is a public, registered field, so it may arrive outside the list; with three
    // waypoints a stored 7 becomes 2 before it is used as a subscript.
    current = std::clamp(current, 0, last);
    GameObject* wp = waypoints[size_t(current)].get();
    if (!wp) return;
    const glm::vec3 pos = game_object().position();
    // At most one waypoint is passed per frame, and `current < last` keeps the increment inside
    // the list. At the last waypoint the radius no longer matters, so the drone flies on to the
    // exact position.
    if (glm::distance(pos, wp->position()) < WPradius && current < last) {
        wp = waypoints[size_t(++current)].get();
        if (!wp) return;
    }
    const glm::vec3 to = wp->position() - pos;
    const float step = speed * world().clock().delta_time();
    const float dist = glm::length(to);
    // With speed 5 and a 0.02 s frame the step is 0.1: from 3 away the drone moves 0.1 along the
    // direction, from 0.05 away it lands on the waypoint instead of overshooting. A drone already
    // at the waypoint has dist 0 and, with a step of 0 or more, takes the first branch, which
    // avoids dividing by zero.
    game_object().set_position(dist <= step ? wp->position() : pos + to / dist * step);
}

// Parcel fall --------------------------------------------------------------------------------------

void PackageFall::on_update() {
    if (!world().input().key(Key::p)) return;
    // Asking again while the parcel has its body hands back that body.
    if (GameObject* p = package.get()) world().physics().add_rigidbody(*p);
}

void LetPackageFall::on_trigger_enter(Collider&) {
    log::info("Collision");
    GameObject* p = package.get();
    if (!p) return missing(*this, "LetPackageFall", "package");
    // A second entry finds the parcel's body and sets it again rather than adding another.
    Rigidbody* body = world().physics().add_rigidbody(*p);
    body->mass = 1.0f;
    body->angularDrag = 0.0f;
    rb = body;
}

// With t = 0.25 a gap of 8 shrinks to 6, then 4.5, so the motion slows down as it nears the
// target. The clamp prevents overshooting for t above 1 and moving away for a negative t.
glm::vec3 approach(const glm::vec3& position, const glm::vec3& target, float t) {
    return position + (target - position) * std::clamp(t, 0.0f, 1.0f);
}

void MoveToPackage::on_start() {
    if (!target) missing(*this, "MoveToPackage", "target");
}

// `t` is applied once per physics step and is not scaled by time, so changing the physics step
// rate changes how fast the object closes in. A missing target was reported in on_start and is
// skipped silently here.
void MoveToPackage::on_fixed_update() {
    if (GameObject* goal = target.get())
        game_object().set_position(approach(game_object().position(), goal->position(), t));
}

// Parcel station -----------------------------------------------------------------------------------

void PakageArrow::on_trigger_enter(Collider& other) {
    if (!other.compare_tag("Player")) return;
    if (arrow) arrow->set_active(false);
    else missing(*this, "PakageArrow", "arrow");
}

void PaketAbgabeBool::on_start() {
    // Overwrites whatever the registered field held, so each start begins undelivered.
    paketAbgegeben = false;
}

void PaketStationChecker::on_start() {
    MyScript = game_object().get_component<PaketAbgabeBool>();
    if (!MyScript) missing(*this, "PaketStationChecker", "PaketAbgabeBool");
    // Emptied before the lookup so that without a parcel no earlier entries remain for the
    // collision to hide.
    paketRender.clear();
    if (GameObject* p = paket.get()) {
        std::vector<Renderer*> found;
        p->get_components<Renderer>(found); // the parcel's own, even while it is hidden
        // The parcel's own renderers come from the call above, those below it from each child's
        // subtree. Both calls collect into `found`, which relies on them appending.
        for (GameObject* child : p->children()) child->get_components_in_children<Renderer>(found);
        paketRender.assign(found.begin(), found.end());
    } else {
        missing(*this, "PaketStationChecker", "paket");
    }
}

// Only the renderers are switched off; the parcel object itself stays active. Repeated collisions
// set the same values again, and the parcel is hidden even when there is no PaketAbgabeBool to
// record the delivery.
void PaketStationChecker::on_collision_enter(const Collision&) {
    // Anything hitting the station counts, not only the parcel.
    for (auto& r : paketRender)
        if (Renderer* ren = r.get()) ren->set_enabled(false);
    if (PaketAbgabeBool* record = MyScript.get()) record->paketAbgegeben = true;
}

// Pizza --------------------------------------------------------------------------------------------

void PizzaDetector::on_trigger_enter(Collider& other) {
    if (!other.compare_tag("PlayerWC")) return;
    if (!pizzaObject) return missing(*this, "PizzaDetector", "pizzaObject");
    pizzaObject->set_active(true);
    start_routine(Pizzatime()); // each entry hides it 10 s later
}

Routine PizzaDetector::Pizzatime() {
    co_await wait_seconds(10);
    // Tested again because the reference may have stopped resolving during the wait.
    if (pizzaObject) pizzaObject->set_active(false);
}

// Cargo bikes --------------------------------------------------------------------------------------

glm::vec4 hsv_to_rgb(float h, float s, float v) {
    // Keeps the fractional part, so hue wraps around: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    h = h - std::floor(h);
    const float x = h * 6.0f;
    // A tiny negative hue can round to exactly 1 in the wrap above, giving x = 6. Capping the
    // sector at 5 makes f = 1 and q = p, which is the same red as hue 0.
    const int sector = std::min(int(x), 5);
    const float f = x - float(sector);
    // p is the lowest channel, q falls and u rises across a sector. For h = 0.25, s = 1, v = 0.8:
    // x = 1.5, sector 1, f = 0.5, p = 0, q = 0.4, and the result is (0.4, 0.8, 0).
    const float p = v * (1 - s), q = v * (1 - s * f), u = v * (1 - s * (1 - f));
    switch (sector) {
    case 0: return {v, u, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, u, 1};
    case 3: return {p, q, v, 1};
    case 4: return {u, p, v, 1};
    default: return {v, p, q, 1};
    }
}

void CargoBikeRandomColor::on_start() {
    Renderer* ren = game_object().get_component<Renderer>();
    Material* m = ren ? ren->material() : nullptr;
    if (!m) return missing(*this, "CargoBikeRandomColor", "renderer with a material");
    Random& rnd = world().random();
    const float hue = rnd.range(0.0f, 1.0f);
    // At full saturation the strongest channel equals the value, so the lower bound of 0.5 keeps
    // the paint from turning nearly black.
    const float value = rnd.range(0.5f, 1.0f);
    m->set_color(hsv_to_rgb(hue, 1.0f, value));
}

void RandomLadungCargo::on_start() {
    // Without loads there is nothing to show.
    if (cargoBikeLadung.empty()) return missing(*this, "RandomLadungCargo", "cargoBikeLadung");
    // The result is used directly as a subscript, so this relies on the integer range leaving out
    // its upper bound: three loads give 0, 1 or 2.
    index = world().random().range(0, int(cargoBikeLadung.size()));
    ladung = cargoBikeLadung[size_t(index)];
    // Switches on the drawn load only and hides none, so the loads have to start inactive for a
    // single one to show.
    if (ladung) ladung->set_active(true);
    else missing(*this, "RandomLadungCargo", "load at the drawn index");
}

} // namespace cw
