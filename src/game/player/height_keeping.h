// Height keepers: components that hold the headset camera, the camera offset or a controller at a
// fixed height, whatever the real height of the headset. In the mall each floor has its own camera
// height, switched by the floors' trigger zones.
#pragma once

#include <optional>
#include <string_view>

#include "core/component.h"
#include "core/game_object.h"
#include "game/player/locomotion.h"

namespace cw {

class Collider;
class TeleportationProvider;
class XRRayInteractor;

// The mall floors' camera heights (local to the camera's parent).
inline constexpr float kMallLowestHeight = -8.1f;
inline constexpr float kMallLowerHeight = -7.1f;
inline constexpr float kMallUpperHeight = 1.6f;

// The camera height for a floor zone's tag ("LowestLevel", "LowerLevel", "UpperLevel"); none for
// any other tag (the height stays).
std::optional<float> mall_floor_height(std::string_view tag, float lowest, float lower, float upper);

// Holds the camera offset's local y at `fixedHeight` every frame.
class MaintainCameraHeight : public Component {
public:
    ObjectRef cameraOffset;
    float fixedHeight = 1.6f;

protected:
    void on_update() override;
};

// Holds the right controller's world y at `fixedHeight` every frame and logs where it put it.
// Without `rightControllerTransform` it logs an error once and does nothing more.
class AdjustControllerHeight : public Component {
public:
    ObjectRef rightControllerTransform;
    float fixedHeight = 1.6f;

    void AdjustController();

protected:
    void on_start() override;
    void on_update() override;

private:
    bool ready_ = false;
};

// Sets the camera's height for the mall floor the rig is on: the upper floor's on the first frame,
// then the floor of each zone tagged "LowestLevel", "LowerLevel" or "UpperLevel" the rig enters.
// The camera is offset against its parent, the rig itself does not move. Sits on an object whose
// collider meets the zones, with a CharacterController or Rigidbody for trigger events.
class FixCameraHeight_Mall : public Component {
public:
    ObjectRef xrOriginTransform; // not read
    ObjectRef vrCamera;          // the camera's object
    float heightAdjustmentLowest = kMallLowestHeight;
    float heightAdjustmentLower = kMallLowerHeight;
    float heightAdjustmentUpper = kMallUpperHeight;

    void AdjustHeight(float newHeight);

protected:
    void on_start() override;
    void on_trigger_enter(Collider& other) override;
};

// Puts its own object at world y = `fixedHeight` on the first frame and after every teleport that
// `teleportationProviderOne` completes.
class FixCameraHeight_OneSpot : public Component {
public:
    Handle<XRRayInteractor> rayInteractor; // not read
    Handle<TeleportationProvider> teleportationProviderOne;
    float fixedHeight = kWalkingEyeHeight;

    void SetFixedHeight();

protected:
    void on_enable() override;
    void on_disable() override;
    void on_start() override;

private:
    void OnTeleportEnd();
    Handle<TeleportationProvider> bound_; // the provider the listener was added to
};

// The smart city's variant; a new one carries 100 m, the scenes set their own height.
class FixCameraHeight_OneSpot_SC : public FixCameraHeight_OneSpot {
public:
    FixCameraHeight_OneSpot_SC() { fixedHeight = 100; }
};

} // namespace cw
