/*
 * Moves pedestrians and vehicles along lists of points and fills those paths from spawn points. A
 * spawn point copies its prefab, places the copy with place_on_path and gives the agent its path
 * and next point before activating it. From then on the agent's on_update decides whether it may
 * move, steps towards `targetIndex` and advances that index through next_index. An index outside
 * the point list means standing still. A crossing can hold both kinds of agent, but one that has
 * been let across latches this and is not stopped halfway; vehicles also watch the others enrolled
 * on their path.
 */
#include "packages/crowd/crowd.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "packages/crowd/walk_cycle.h"
#include "scene/reflect_build.h"
#include "scene/scene_values.h"

namespace cw {

namespace {

// Steps `object` towards `target` by at most `step` metres, turning it to face the way it goes.
// Returns true when it arrived.
bool step_towards(GameObject& object, const glm::vec3& target, float step) {
    const glm::vec3 pos = object.position();
    const glm::vec3 to = target - pos;
    const float dist = glm::length(to);
    // Snapping to the target when it is within one step prevents overshooting; the unused rest of
    // the step is dropped. The second test keeps the division below away from a near-zero length
    // even when `step` is 0.
    if (dist <= step || dist < 1e-4f) {
        object.set_position(target);
        return true;
    }
    const glm::vec3 dir = to / dist;
    object.set_position(pos + dir * step);
    // Only the horizontal part of the direction is used, so figures stay upright on slopes. A
    // purely vertical move keeps the old facing, as there would be no direction to look in.
    if (std::abs(dir.x) + std::abs(dir.z) > 1e-4f) object.look_at(pos + glm::vec3(dir.x, 0, dir.z));
    return false;
}

int next_index(const CrowdPath& path, int index) {
    const int n = static_cast<int>(path.points.size());
    // With 4 points, index 2 gives 3; index 3 gives 0 on a loop and 4 on an open path, which the
    // range checks in both on_update methods treat as finished.
    if (index + 1 < n) return index + 1;
    return path.loop ? 0 : n; // n: past the end, the figure stays
}

} // namespace

int place_on_path(GameObject& agent, const CrowdPath& path, float distance) {
    const auto& pts = path.points;
    if (pts.empty()) return 0;
    if (pts.size() == 1) {
        agent.set_position(pts[0]);
        return 0;
    }
    // A loop has one more segment, from the last point back to the first: 4 points make 4
    // segments, against 3 on an open path.
    const size_t segments = path.loop ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const glm::vec3 a = pts[i], b = pts[(i + 1) % pts.size()];
        const float len = glm::length(b - a);
        // Walks the segments, using up `distance` as it goes. On an open path (0,0,0), (10,0,0),
        // (10,0,5), a distance of 12 leaves 2 for the second segment, so t is 0.4, the position
        // (10,0,2) and the result 2. The last segment takes whatever remains and clamps it to its
        // end. Coincident points have length 0 and are neither divided by nor looked at.
        if (distance <= len || i + 1 == segments) {
            const float t = len > 0 ? std::min(distance / len, 1.0f) : 0.0f;
            agent.set_position(a + (b - a) * t);
            if (len > 0) agent.look_at(b);
            return static_cast<int>((i + 1) % pts.size());
        }
        distance -= len;
    }
    agent.set_position(pts.back());
    return static_cast<int>(pts.size() - 1);
}

// ---- spawn points ----------------------------------------------------------------------------

void CrowdSpawnPoint::QueueSpawn(const SpawnRequest& request) {
    // The delay becomes an absolute due time on the world clock: a request made at 12 s with a
    // delay of 3 is due at 15 s.
    queue_.push_back({request, world().clock().time() + request.delay});
}

GameObject* CrowdSpawnPoint::spawn(float distance_along) {
    if (!prefab || !path) {
        log::warning(game_object().path() + ": CrowdSpawnPoint needs a prefab and a path; nothing spawned");
        return nullptr;
    }
    GameObject* copy = world().instantiate_for(*this, "prefab", *prefab, nullptr);
    if (!copy) return nullptr;
    const int target = place_on_path(*copy, *path, distance_along);
    // Path and index are set while a copy of an inactive template is still inactive, so the
    // agent's first update already finds them.
    if (auto* p = copy->get_component<Passersby>()) p->path = path.get(), p->targetIndex = target;
    if (auto* v = copy->get_component<CrowdVehicle>()) v->path = path.get(), v->targetIndex = target;
    copy->set_active(true);
    add_to_count(*this, "spawned", spawned, 1, spawned_reported_);
    return copy;
}

int CrowdSpawnPoint::capped(int count, const char* what) const {
    // Zero and negative counts pass through unchanged and make the callers' loops run no times;
    // 600 is reported and becomes 500.
    if (count <= kMaxSpawnsAtOnce) return count;
    log::warning(game_object().path() + ": CrowdSpawnPoint " + what + " " + std::to_string(count) + " is more than " +
                 std::to_string(kMaxSpawnsAtOnce) + " at once; " + std::to_string(kMaxSpawnsAtOnce) + " spawned");
    return kMaxSpawnsAtOnce;
}

void CrowdSpawnPoint::on_start() {
    const int n = capped(initialCount, "initialCount");
    // With a spacing of 3, three figures start 0, 3 and 6 metres along the path.
    for (int i = 0; i < n; ++i)
        if (!spawn(spacing * static_cast<float>(i))) break;
}

void CrowdSpawnPoint::on_update() {
    if (queue_.empty()) return;
    const double now = world().clock().time();
    // Requests are served by due time, not queue order, so one with a long delay does not hold up
    // those behind it. The index moves on only past entries that stay, because erase slides the
    // next entry into place i.
    for (size_t i = 0; i < queue_.size();) {
        if (queue_[i].due > now) {
            ++i;
            continue;
        }
        const int n = capped(queue_[i].request.count, "request count");
        for (int k = 0; k < n; ++k)
            if (!spawn(0)) break;
        // The request goes even when a spawn failed, so it is not tried and reported again every
        // frame.
        queue_.erase(queue_.begin() + static_cast<long>(i));
    }
}

// ---- pedestrians -----------------------------------------------------------------------------

CrowdSpawnPoint* Passersby::spawn_point() const { return path ? path->spawnPoint.get() : nullptr; }

void Passersby::on_update() {
    const CrowdPath* p = path.get();
    if (!p || targetIndex < 0 || targetIndex >= static_cast<int>(p->points.size())) {
        currentMoveSpeed = 0;
        return;
    }
    // Leaving the crossing clears the latch, so the next crossing is judged by its own light.
    if (!insideCrossing) crossing_ = false;
    // Wait at the kerb for green; whoever stepped onto the crosswalk on green goes on.
    if (insideCrossing && redLight && !crossing_) {
        // `lastAnimState` is saved only on the change to Idle; otherwise the second waiting frame
        // would overwrite it with Idle.
        if (animState != PedestrianAnimState::Idle) {
            lastAnimState = animState;
            animState = PedestrianAnimState::Idle;
        }
        currentMoveSpeed = 0;
        return;
    }
    // Reached inside a crossing only when the light is not red or the latch is already set, so a
    // light turning red later no longer stops this figure.
    if (insideCrossing) crossing_ = true;
    animState = PedestrianAnimState::Walking;
    const float dt = world().clock().delta_time();
    if (step_towards(game_object(), p->points[static_cast<size_t>(targetIndex)], walkSpeed * dt))
        targetIndex = next_index(*p, targetIndex);
    currentMoveSpeed = walkSpeed;
}

void PeopleController::on_start() {
    agent_ = game_object().get_component<Passersby>();
    animator_ = game_object().get_component_in_children<Animator>();
}

void PeopleController::on_update() {
    Passersby* a = agent_.get();
    Animator* anim = animator_.get();
    if (!a || !anim || !anim->enabled()) return;
    const int state = static_cast<int>(a->animState);
    // Playing only on a change keeps the clip from being restarted every frame. `shown_` starts at
    // -1, which matches no state, so the first update always plays. A change made while the
    // Animator is disabled is not recorded and is played once it is enabled.
    if (state == shown_) return;
    shown_ = state;
    anim->play(a->animState == PedestrianAnimState::Walking ? walkState : idleState);
}

// ---- vehicles --------------------------------------------------------------------------------

bool CrowdVehicle::may_go() {
    // Both conditions are needed to hold a vehicle: the `insideCrossing` flag and a live crossing
    // found through its trigger volume. Once committed, the signals are no longer read.
    const CrossingSignals* c = crossing();
    if (!insideCrossing || !c || committed_) return true;
    const bool light = turning ? c->ArrowMoveState() : c->ForwardMoveState();
    if (light && !c->get_flicker() && c->PassersbiesOnCrosswalk() == 0) committed_ = true;
    return committed_;
}

void CrowdVehicle::on_trigger_enter(Collider& other) {
    if (auto* signals = other.get_component<CrossingSignals>()) {
        // CrossingSignals is not a Component, so a bare pointer to it could not tell when its
        // object is gone. The handle to the same object as a Component does, and crossing() tests
        // it before giving out the pointer.
        crossing_owner_ = dynamic_cast<Component*>(signals);
        crossing_ = signals;
        committed_ = false;
    }
}

void CrowdVehicle::on_trigger_exit(Collider& other) {
    // Where two volumes overlap, the one entered last counts. Leaving the earlier one afterwards
    // does not match `crossing_` and changes nothing.
    if (crossing_owner_ && other.get_component<CrossingSignals>() == crossing_) {
        crossing_owner_.reset();
        crossing_ = nullptr;
        committed_ = false;
    }
}

void CrowdVehicle::on_update() {
    const CrowdPath* p = path.get();
    if (!p || targetIndex < 0 || targetIndex >= static_cast<int>(p->points.size())) {
        currentSpeed = 0;
        return;
    }
    const float dt = world().clock().delta_time();
    GameObject& self = game_object();
    float wanted = may_go() ? maxSpeed : 0.0f;
    // Done outside the distance check, so a vehicle held at a crossing is also enrolled and seen
    // by those behind it. It must stay ahead of the loop over `vehicles`, whose iterators
    // push_back would invalidate.
    if (enrolled_.get() != p) {
        enrolled_ = const_cast<CrowdPath*>(p);
        enrolled_->vehicles.push_back(this);
    }
    if (wanted > 0) {
        // Distance to the nearest vehicle ahead on the same path, within a lane's width.
        const glm::vec3 pos = self.position(), fwd = self.forward();
        // The look-ahead grows with speed: with the default gap of 4 it is 6.5 m at standstill and
        // 10.5 m at 8 m/s. Braking at 8 m/s² from that speed takes 4 m.
        const float reach = gap + 2.5f + currentSpeed * 0.5f;
        for (auto& h : p->vehicles) {
            CrowdVehicle* o = h.get();
            if (!o || o == this) continue;
            const glm::vec3 d = o->game_object().position() - pos;
            // Splits the offset into a part along the heading and the sideways rest. Facing +z, a
            // vehicle at offset (1,0,6) is 6 ahead and 1 aside, so it blocks; at (2,0,6) it is
            // outside the 1.5 limit and is ignored.
            const float ahead = glm::dot(d, fwd);
            if (ahead <= 0 || ahead > reach) continue;
            if (glm::length(d - fwd * ahead) < 1.5f) {
                wanted = 0;
                break;
            }
        }
    }
    // The clamps stop the speed at `wanted` exactly: 7.98 plus 3 * 0.02 would be 8.04 and becomes
    // 8, and braking never goes below 0 into reverse.
    if (currentSpeed < wanted)
        currentSpeed = std::min(wanted, currentSpeed + acceleration * dt);
    else
        currentSpeed = std::max(wanted, currentSpeed - braking * dt);
    if (currentSpeed <= 0) return;
    if (step_towards(self, p->points[static_cast<size_t>(targetIndex)], currentSpeed * dt))
        targetIndex = next_index(*p, targetIndex);
}

// ---- registration ----------------------------------------------------------------------------

template <>
struct EnumNames<PedestrianAnimState> {
    static constexpr std::pair<PedestrianAnimState, const char*> names[] = {
        {PedestrianAnimState::Idle, "Idle"},
        {PedestrianAnimState::Walking, "Walking"},
    };
};

namespace {
// Cars and bicycles have the same CrowdVehicle members, so one template registers them for both; a
// field added to the base needs adding only here.
template <class T>
void vehicle_fields(TypeBuilder<T> b) {
    b.field(CW_MEMBER(CrowdVehicle, path))
        .field(CW_MEMBER(CrowdVehicle, maxSpeed))
        .field(CW_MEMBER(CrowdVehicle, acceleration))
        .field(CW_MEMBER(CrowdVehicle, braking))
        .field(CW_MEMBER(CrowdVehicle, gap))
        .field(CW_MEMBER(CrowdVehicle, turning))
        .field(CW_MEMBER(CrowdVehicle, targetIndex))
        .field(CW_MEMBER(CrowdVehicle, insideCrossing))
        .field(CW_MEMBER(CrowdVehicle, currentSpeed));
}
} // namespace

void register_crowd(TypeRegistry& registry) {
    registry.component<CrowdPath>("CrowdPath")
        .field(CW_MEMBER(CrowdPath, points))
        .field(CW_MEMBER(CrowdPath, loop))
        .field(CW_MEMBER(CrowdPath, spawnPoint));
    registry.component<CrowdSpawnPoint>("CrowdSpawnPoint")
        .field(CW_MEMBER(CrowdSpawnPoint, path))
        .field(CW_MEMBER(CrowdSpawnPoint, prefab))
        .field(CW_MEMBER(CrowdSpawnPoint, initialCount))
        .field(CW_MEMBER(CrowdSpawnPoint, spacing))
        .field(CW_MEMBER(CrowdSpawnPoint, spawned));
    registry.component<Passersby>("Passersby")
        .field(CW_MEMBER(Passersby, path))
        .field(CW_MEMBER(Passersby, walkSpeed))
        .field(CW_MEMBER(Passersby, targetIndex))
        .field(CW_MEMBER(Passersby, insideCrossing))
        .field(CW_MEMBER(Passersby, redLight))
        .field(CW_MEMBER(Passersby, animState))
        .field(CW_MEMBER(Passersby, lastAnimState))
        .field(CW_MEMBER(Passersby, currentMoveSpeed));
    registry.component<PeopleController>("PeopleController")
        .field(CW_MEMBER(PeopleController, walkState))
        .field(CW_MEMBER(PeopleController, idleState));
    vehicle_fields(registry.component<CrowdCar>("CrowdCar"));
    vehicle_fields(registry.component<CrowdBicycle>("CrowdBicycle"));
    // Registers the walk cycle as well, so callers need just this one function for the package.
    register_walk_cycle(registry);
}

} // namespace cw
