// The road-traffic package: cars that drive waypoint routes. A route (`AITrafficWaypointRoute`)
// lists its waypoints (`AITrafficWaypoint`, each with a speed limit) in driving order and loops
// back to the first after the last. A car (`AITrafficCar`, tagged "AiCar", with a kinematic
// Rigidbody and a collider) accelerates to the lower of its top speed and the limit of the
// waypoint it heads for, and brakes for an enabled non-trigger collider or another car ahead
// (a sensor ray). The scene's one `AITrafficController` holds the pooling setting.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/handle.h"

namespace cw {

class AITrafficWaypointRoute;
class Rigidbody;
class TypeRegistry;
class World;

// What a car takes over when it heads for a waypoint.
struct AITrafficWaypointSettings {
    float speedLimit = 13.9f; // m/s (50 km/h)
    int waypointIndexnumber = 0;
    Handle<AITrafficWaypointRoute> parentRoute;
};

class AITrafficWaypoint : public Component {
public:
    AITrafficWaypointSettings onReachWaypointSettings;
};

class AITrafficWaypointRoute : public Component {
public:
    std::vector<Handle<AITrafficWaypoint>> waypoints;

protected:
    // Numbers the waypoints and names this route their parent.
    void on_create() override;
};

// The traffic controller: one per scene (`Instance`); a second one logs a warning and is ignored.
class AITrafficController : public Component {
public:
    bool usePooling = false;
    static AITrafficController* Instance(World& world);

protected:
    void on_enable() override;
    void on_disable() override;
};

class AITrafficCar : public Component {
public:
    Handle<AITrafficWaypointRoute> startRoute;
    float topSpeed = 10.0f;
    float accelerationPower = 3.0f; // m/s²
    float brakingPower = 8.0f;      // m/s²
    float sensorLength = 5.0f;      // metres ahead of the front, plus half a second of travel
    float frontOffset = 2.2f;       // from the car's origin to its front, metres
    bool isDriving = true;
    glm::vec3 stopTarget{0.0f};     // the point it was last placed at by a reset
    int currentWaypoint = 0;

    // Signed speed along the car's heading, m/s (negative while rolling backwards).
    float CurrentSpeed() const { return speed_; }
    // Puts the car in motion at `v` (spawning at speed; tests).
    void set_current_speed(float v) { speed_ = v; }
    void StartDriving() { isDriving = true; }
    void StopDriving() { isDriving = false; }
    // Heads for that waypoint of its route from a standstill.
    void ChangeToRouteWaypoint(const AITrafficWaypointSettings& settings);
    Rigidbody* rigidbody() const { return rb_.get(); }
    // True while the sensor sees something to brake for.
    bool blocked() const { return blocked_; }

protected:
    void on_start() override;
    void on_fixed_update() override;

private:
    Handle<AITrafficWaypointRoute> route_;
    Handle<Rigidbody> rb_;
    float speed_ = 0;
    bool blocked_ = false;
};

// AITrafficController, AITrafficWaypointRoute, AITrafficWaypoint, AITrafficCar.
void register_road_traffic(TypeRegistry& registry);

} // namespace cw
