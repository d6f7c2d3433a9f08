// Traffic-jam avoidance at the ends of a road-traffic route ("AiCar" cars).
// `StartPointTrafficJamAvoider` (on the start point's trigger volume, with a renderer): while a car
// occupies the start point, the stoppers tagged `endPointStopperTag` near the route's end block the
// road and the start point shows red; when it is free they open and it shows green.
// `EndPointTrafficJamAvoider` (on the end point): whether a car is there.
// `CheckTrafficAtStartpoint`: enables the stopper named "EndpointStopper" when its volume meets the
// end point while the start point (the object named "StartPoint") is occupied.
// `TrafficJamAvoider` (on a car with a trigger volume): stops or starts its car from what it touches.
#pragma once

#include <string>
#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/render/rendering.h"

namespace cw {

class AITrafficCar;
class AITrafficController;
class Collider;

class StartPointTrafficJamAvoider : public Component {
public:
    Handle<Collider> startPointColl;
    bool startPointBool = false;
    Handle<Collider> endPointStopperColl;
    Color colorTrue{1, 0, 0, 1};
    Color colorFalse{0, 1, 0, 1};
    Handle<Renderer> rend;
    std::string endPointStopperTag;
    std::vector<ObjectRef> endPointStoppers;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    void occupied(bool on);
    void stoppers(bool on);
};

class EndPointTrafficJamAvoider : public Component {
public:
    Handle<Collider> endPointColl;
    bool endPointBool = false;

    bool endPointBoolReturn() const { return endPointBool; }

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

class CheckTrafficAtStartpoint : public Component {
public:
    Handle<StartPointTrafficJamAvoider> startPointScript;
    Handle<EndPointTrafficJamAvoider> endPointScript;
    ObjectRef checkTraffic;
    Handle<Collider> checkTrafficColl;
    Handle<AITrafficCar> car;
    Handle<AITrafficController> aitrafficcontroller;
    ObjectRef endPointStopper;
    Handle<Collider> endPointStopperColl;

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;

private:
    // The "StartPoint" object's occupied flag; false (and one log line) when there is none.
    bool start_point_occupied();
    Handle<StartPointTrafficJamAvoider> start_point_;
    bool warned_ = false;
};

class TrafficJamAvoider : public Component {
public:
    ObjectRef startPoint;
    ObjectRef endpoint;
    Handle<Collider> colliderStart;
    Handle<Collider> colliderEnd;
    std::string colliderTagAiCar = "AiCar";
    std::string startPointTag = "AiTrafficStartpoint"; // kept for the scenes; nothing reads it
    std::string endPointTag = "AiTrafficEndpoint";     // kept for the scenes; nothing reads it
    Handle<AITrafficCar> car;
    bool startPointStay = false;
    bool endPointCollision = false;

    void TrafficChecker();

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
};

// Markers for a debug view; they do nothing while the game runs.
class SoundGizmo : public Component {};
class StartPointGizmo : public Component {};
class WaypointGizmo : public Component {
public:
    float gizmoSize = 0.2f;
    Color gizmoColor{0, 1, 0, 1};
    std::vector<ObjectRef> waypoints;
};

} // namespace cw
