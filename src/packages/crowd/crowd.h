// The crowd and traffic population package: pedestrians, cars and bicycles that walk and drive
// paths from spawn points. Pedestrians wait at the kerb while their red-light flag is set; cars and
// bicycles inside a crossing read the crossing's go states (CrossingSignals) to stop or go.
//
// Scene set-up: a `CrowdPath` lists world points; a `CrowdSpawnPoint` copies its `prefab` onto the
// start of its path (`initialCount` at once, one more per queued request). Agents move their object
// by its transform, so each figure needs a kinematic Rigidbody for trigger events, and its
// collider's object carries the tag "People", "Car" or "Bcycle".
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Animator;
class CrowdSpawnPoint;
class TypeRegistry;

// What a crossing offers the drivers of this package: go for straight ahead, go for turning, a
// flashing warning, and how many pedestrians are on the crosswalk. A component of the game
// implements it; vehicles find it on the trigger volumes they enter.
class CrossingSignals {
public:
    virtual bool ForwardMoveState() const = 0;
    virtual bool ArrowMoveState() const = 0;
    virtual bool get_flicker() const = 0;
    virtual int PassersbiesOnCrosswalk() const = 0;

protected:
    ~CrossingSignals() = default;
};

// An ordered list of world points; walkers and drivers go from point to point, back to the first
// after the last when `loop` is set (else they stop at the end). `spawnPoint` is where a
// replacement for a figure of this path comes from.
class CrowdPath : public Component {
public:
    std::vector<glm::vec3> points;
    bool loop = true;
    Handle<CrowdSpawnPoint> spawnPoint;

    // The vehicles driving this path, for keeping their distance (they enrol themselves).
    std::vector<Handle<class CrowdVehicle>> vehicles;
};

// A request for one more figure; the defaults spawn one at once.
struct SpawnRequest {
    int count = 1;
    float delay = 0; // seconds from the request
};

// Copies `prefab` (a template object, usually inactive) onto the start of `path`: `initialCount`
// figures on the first frame, spread `spacing` metres apart along the path, and one per request.
// One fill or request makes at most kMaxSpawnsAtOnce figures (a larger count is cut, with a
// warning); a spawn that fails ends that fill, so a broken point reports once, not per figure.
class CrowdSpawnPoint : public Component {
public:
    static constexpr int kMaxSpawnsAtOnce = 500;

    Handle<CrowdPath> path;
    ObjectRef prefab;
    int initialCount = 0;
    float spacing = 3.0f;
    int spawned = 0; // figures made so far

    // Queues a request; it is served in the next frame once its delay has passed.
    void QueueSpawn(const SpawnRequest& request = {});
    size_t queued() const { return queue_.size(); }

protected:
    void on_start() override;
    void on_update() override;

private:
    struct Pending {
        SpawnRequest request;
        double due;
    };
    GameObject* spawn(float distance_along);
    int capped(int count, const char* what) const;
    std::vector<Pending> queue_;
    bool spawned_reported_ = false; // a count at the end of int's range was reported
};

// Puts `agent_object` at `distance` metres along `path` from its first point, facing on; returns
// the index of the point it walks to next.
int place_on_path(GameObject& agent_object, const CrowdPath& path, float distance);

enum class PedestrianAnimState { Idle, Walking };

// A pedestrian agent: walks its path at `walkSpeed`. Inside a crossing with the red-light flag set it
// stops (before it has stepped onto the crosswalk) and walks on when the flag clears; one that
// started crossing on green finishes the crossing. `currentMoveSpeed` is the speed of the last frame.
class Passersby : public Component {
public:
    Handle<CrowdPath> path;
    float walkSpeed = 1.4f;
    int targetIndex = 1;
    bool insideCrossing = false;
    bool redLight = false;
    PedestrianAnimState animState = PedestrianAnimState::Walking;
    PedestrianAnimState lastAnimState = PedestrianAnimState::Walking;
    float currentMoveSpeed = 0;

    // The spawn point that makes a replacement for this figure (its path's), or nullptr.
    CrowdSpawnPoint* spawn_point() const;
    bool waiting() const { return animState == PedestrianAnimState::Idle && redLight; }

protected:
    void on_update() override;

private:
    bool crossing_ = false; // stepped onto the crosswalk on green
};

// The pedestrian's animation driver: plays "Walk" or "Idle" on the figure's Animator when the agent's
// animation state changes. Disabling it freezes the figure's animation state.
class PeopleController : public Component {
public:
    std::string walkState = "Walk";
    std::string idleState = "Idle";

protected:
    void on_start() override;
    void on_update() override;

private:
    Handle<Passersby> agent_;
    Handle<Animator> animator_;
    int shown_ = -1;
};

// A car or bicycle of the population: drives its path, keeps `gap` metres behind the vehicle ahead
// on the same path, and stops inside a crossing until the crossing lets it go:
// its go state for the vehicle's direction (`turning` reads the arrow), no flashing and nobody on
// the crosswalk. A vehicle that drove into the crossing on go clears it.
class CrowdVehicle : public Component {
public:
    Handle<CrowdPath> path;
    float maxSpeed = 8.0f;
    float acceleration = 3.0f; // m/s²
    float braking = 8.0f;      // m/s²
    float gap = 4.0f;          // metres kept to what is ahead
    bool turning = false;
    int targetIndex = 1;
    bool insideCrossing = false;
    float currentSpeed = 0;

    // The crossing whose volume the vehicle is in, or nullptr.
    const CrossingSignals* crossing() const { return crossing_owner_ ? crossing_ : nullptr; }
    // Whether the vehicle may drive on now (and, when it may inside a crossing, commits to it).
    bool may_go();

protected:
    void on_update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    Handle<CrowdPath> enrolled_;
    Handle<Component> crossing_owner_;
    const CrossingSignals* crossing_ = nullptr;
    bool committed_ = false;
};

class CrowdCar : public CrowdVehicle {};
class CrowdBicycle : public CrowdVehicle {
public:
    CrowdBicycle() { maxSpeed = 4.5f, acceleration = 1.5f, braking = 4.0f, gap = 2.5f; }
};

// CrowdPath, CrowdSpawnPoint, Passersby, PeopleController, CrowdCar, CrowdBicycle.
void register_crowd(TypeRegistry& registry);

} // namespace cw
