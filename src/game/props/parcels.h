// Parcel logistics in the future district: a delivery drone on its waypoints, a parcel dropped
// under physics, an arrow over the parcel station until the player arrives, the station that
// swallows a parcel and records the delivery, cargo bikes with a random paint and load, and a
// pizza shown for a while when the wheelchair rig reaches its spot.
#pragma once

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Renderer;
class Rigidbody;

// The drone flies to each of `waypoints` in turn at `speed` metres per second and stays at the
// last one.
class DroneWaypoint : public Component {
public:
    std::vector<ObjectRef> waypoints;
    int current = 0;
    float speed = 0;
    float WPradius = 1.0f; // arrival radius, metres

protected:
    void on_start() override;
    void on_update() override;
};

// While P is held the parcel gets a rigid body and falls.
class PackageFall : public Component {
public:
    ObjectRef package;

protected:
    void on_update() override;
};

// A drop volume: anything entering lets the parcel fall (mass 1, no angular drag).
class LetPackageFall : public Component {
public:
    ObjectRef package;
    Handle<Rigidbody> rb;

protected:
    void on_trigger_enter(Collider& other) override;
};

// Where one physics step of MoveToPackage puts `position`: `t` (clamped to 0..1) of the way to
// `target`.
glm::vec3 approach(const glm::vec3& position, const glm::vec3& target, float t);

// Moves its object a fraction `t` of the remaining way to `target` every physics step.
class MoveToPackage : public Component {
public:
    ObjectRef target;
    float t = 0;

protected:
    void on_start() override;
    void on_fixed_update() override;
};

// The parcel station's arrow, hidden when the player enters the station's volume.
class PakageArrow : public Component {
public:
    ObjectRef arrow;

protected:
    void on_trigger_enter(Collider& other) override;
};

// Whether the parcel was delivered; the station sets it.
class PaketAbgabeBool : public Component {
public:
    bool paketAbgegeben = false;

protected:
    void on_start() override;
};

// The parcel station: whatever collides with it makes the parcel vanish and records the
// delivery in the PaketAbgabeBool on the same object.
class PaketStationChecker : public Component {
public:
    ObjectRef paket;
    Handle<PaketAbgabeBool> MyScript;
    std::vector<Handle<Renderer>> paketRender;

protected:
    void on_start() override;
    void on_collision_enter(const Collision& collision) override;
};

// Shows `pizzaObject` for 10 seconds after each entry of the wheelchair rig (tag "PlayerWC").
class PizzaDetector : public Component {
public:
    ObjectRef pizzaObject;

protected:
    void on_trigger_enter(Collider& other) override;

private:
    Routine Pizzatime();
};

// RGB of a colour given as hue, saturation and value, each 0..1; alpha 1.
glm::vec4 hsv_to_rgb(float h, float s, float v);

// Paints its own renderer's material in a random bright colour on the first frame.
class CargoBikeRandomColor : public Component {
protected:
    void on_start() override;
};

// Shows one of the bike's possible loads (all inactive in the scene), drawn at random.
class RandomLadungCargo : public Component {
public:
    std::vector<ObjectRef> cargoBikeLadung;
    ObjectRef ladung;
    int index = 0;

protected:
    void on_start() override;
};

} // namespace cw
