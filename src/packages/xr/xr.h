// The XR interaction toolkit: the headset rig, XR input devices and their poses, tracked
// controllers with their models, ray interactors with their current hit and line visual,
// teleportation areas and the teleportation provider that moves the rig.
//
// The rig a scene builds (names are free, the components find each other through their fields):
//
//   XR Origin               XROrigin, LocomotionSystem, TeleportationProvider (the root that moves)
//     Camera Offset         cameraFloorOffsetObject: its local y is set to cameraYOffset
//       Main Camera         cameraObject: turned (and moved) by the head device every frame
//       Left Controller     XRController (Left), XRRayInteractor, XRInteractorLineVisual
//       Right Controller    XRController (Right), ...
//
// Devices are fed from the pose actions of the input-action set (HeadRotation, HeadPosition,
// LeftHandPose, RightHandPose): a desktop front end feeds them from its simulated headset, the
// headless script with its rotation command, a real runtime from its tracking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/component.h"
#include "core/event.h"
#include "core/game_object.h"
#include "core/world.h"
#include "engine/physics/physics.h"

namespace cw {

class InputAction;
class TypeRegistry;
class World;

// Flags that select XR input devices; a device matches a set when it has all of its flags.
// Scene fields of this type read a list of flag names: ["Right", "Controller"].
enum InputDeviceCharacteristics : std::uint32_t {
    None = 0,
    HeadMounted = 1,
    Left = 2,
    Right = 4,
    Controller = 8,
    TrackedDevice = 16,
    HeldInHand = 32,
};
constexpr InputDeviceCharacteristics operator|(InputDeviceCharacteristics a, InputDeviceCharacteristics b) {
    return static_cast<InputDeviceCharacteristics>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
// The flag names in bit order, for scene files and printing.
struct CharacteristicName {
    InputDeviceCharacteristics flag;
    const char* name;
};
inline constexpr CharacteristicName kCharacteristicNames[] = {
    {HeadMounted, "HeadMounted"}, {Left, "Left"},           {Right, "Right"},
    {Controller, "Controller"},   {TrackedDevice, "TrackedDevice"}, {HeldInHand, "HeldInHand"},
};
// "[Right, Controller]"; "[]" for none.
std::string characteristics_to_string(std::uint32_t flags);

// One tracked device. Poses are in the rig's tracking space (relative to the camera offset
// object): positions in metres, rotations as unit quaternions.
struct XRInputDevice {
    std::uint32_t characteristics = None;
    std::string name;

    // The device is connected: its pose action exists in the input-action set.
    bool is_valid() const { return rotation_action_ != nullptr; }
    // Head: the HeadPosition action, once it has reported a value (until then the headset has no
    // positional tracking and this fails). Hands: a hand-position action when the set has one,
    // else a fixed offset from the head (see XRInput::kLeftHandOffset).
    bool try_get_position(glm::vec3& position) const;
    // The device's pose action; identity until it reports.
    bool try_get_rotation(glm::quat& rotation) const;

private:
    friend class XRInput;
    const InputAction* rotation_action_ = nullptr;
    const InputAction* position_action_ = nullptr;
    const XRInputDevice* head_ = nullptr; // hands without a position action sit relative to it
    glm::vec3 hand_offset_{0.0f};
};

// The world's XR devices (world.service<XRInput>()): head, left and right controller, bound to
// their pose actions by name when made and again by bind_actions(), never in a frame.
class XRInput : public WorldService {
public:
    explicit XRInput(World& world);

    // Hands without a position action of their own sit here relative to the head, turned with
    // the head's heading (yaw only): a little in front, below and to the side.
    static constexpr glm::vec3 kLeftHandOffset{-0.2f, -0.45f, 0.35f};
    static constexpr glm::vec3 kRightHandOffset{0.2f, -0.45f, 0.35f};
    // Optional actions for hand positions; the repository's set has none.
    static constexpr const char* kLeftHandPositionAction = "LeftHandPosition";
    static constexpr const char* kRightHandPositionAction = "RightHandPosition";

    // Appends the valid devices that have all of `flags` (head, left, right in that order);
    // clears `out` first.
    void devices_with_characteristics(std::uint32_t flags, std::vector<XRInputDevice*>& out);
    // Looks the pose actions up again (after the action set changed).
    void bind_actions();

    XRInputDevice& head() { return head_; }
    XRInputDevice& left_hand() { return left_; }
    XRInputDevice& right_hand() { return right_; }

    // Whether the head is tracked in a space whose origin lies on the floor (a headset's stage):
    // its tracked height is then the eye height, and rigs add no camera offset of their own. A
    // front end sets it before the scenes' rigs are enabled; off (the simulated headset and
    // device-relative tracking) rigs lift their camera by cameraYOffset.
    void set_floor_level_tracking(bool on) { floor_level_ = on; }
    bool floor_level_tracking() const { return floor_level_; }
    // Whether a runtime tracks the hands (a headset's controllers): the controllers then show
    // their models where the scene hides them for want of real hands. Set before the scenes load.
    void set_hands_tracked(bool on) { hands_tracked_ = on; }
    bool hands_tracked() const { return hands_tracked_; }

private:
    World& world_;
    XRInputDevice head_, left_, right_;
    bool floor_level_ = false, hands_tracked_ = false;
};

// The rig root, which locomotion moves. On enable it sets the camera offset object's local height
// to cameraYOffset; every frame it turns the camera with the head device (and places it at the
// head's tracked position when the headset reports one).
// While the head is tracked at floor level the headset's height is the eye height over the floor:
// the offset object then stands on the floor under the rig instead of at cameraYOffset, 0 below
// a root on the floor, lower under one that its walking holds at eye height (StickMovement's
// 1.3 m). The floor is the first collider of the scene a ray down from the root meets, found
// every frame, so stairs, lifts and the mall's floors carry the eye along; without one the
// offset stays where it is.
class XROrigin : public Component {
public:
    ObjectRef cameraFloorOffsetObject;
    ObjectRef cameraObject;
    float cameraYOffset = 1.36144f;

    GameObject& origin() const { return game_object(); }
    GameObject* camera_game_object() const { return cameraObject.get(); }
    // The camera's height above the rig's floor, along the rig's up axis (0 without a camera).
    float camera_in_origin_space_height() const;
    // The camera's world position dropped onto the rig's floor plane (the rig's position without
    // a camera).
    glm::vec3 camera_floor_point() const;
    // Moves the rig so that its camera's floor point lands on `floor_point`; rotation unchanged.
    void move_camera_floor_to(const glm::vec3& floor_point);
    // Turns the rig about its camera (its origin without a camera) so its up axis is `up`.
    void match_origin_up(const glm::vec3& up);
    // Turns the rig about its up axis through the camera so the camera's flattened forward is
    // `forward` (flattened on the rig's floor plane).
    void match_camera_forward(const glm::vec3& forward);

protected:
    void on_enable() override;
    void on_update() override;

private:
    void rotate_about(const glm::quat& turn, const glm::vec3& pivot);
    void stand_on_floor();
    XRInputDevice* head_ = nullptr;
    bool on_floor_ = false;              // the head is tracked at floor level
    std::vector<RaycastHit> floor_hits_; // reused by the floor probe
};

// A tracked controller: its object follows its hand device's pose in the rig's local space (the
// pose is the object's local pose, so the object sits under the camera offset). On the first frame
// it puts a copy of modelPrefab under its model parent (a child made for it when none is set)
// unless `model` is already set; hideControllerModel keeps the model parent deactivated (it is
// cleared then where the hands are tracked: the model is where the player's hand is).
class XRController : public Component {
public:
    InputDeviceCharacteristics controllerCharacteristics = Right | Controller;
    ObjectRef modelPrefab;
    ObjectRef modelParent;
    ObjectRef model;
    bool hideControllerModel = false;
    bool enableInputTracking = true;

    XRInputDevice* device() const { return device_; }
    // Shows or hides the model (deactivates its model parent).
    void set_hide_controller_model(bool hide);

protected:
    void on_start() override;
    void on_update() override;

private:
    void find_device();
    XRInputDevice* device_ = nullptr;        // the world's XRInput owns it and outlives this
    std::vector<XRInputDevice*> found_;      // reused by the search
    bool searched_ = false;
    // Tracked hands show the model whatever the scene says; when the tracking starts or ends
    // while the controller runs (a browser's VR session), the model follows.
    const XRInput* xr_ = nullptr;
    bool authored_hide_ = false, hands_tracked_ = false;
};

// A pointing ray: from its object's position along its forward axis, up to maxRaycastDistance,
// against the non-trigger colliders outside its own rig. raycastMask filters by layer; every
// object is on the default layer 0, so a mask without bit 0 sees nothing.
class XRRayInteractor : public Component {
public:
    float maxRaycastDistance = 30.0f;
    std::int32_t raycastMask = -1; // every layer
    bool enableInteraction = true;

    // Casts now. False when nothing is hit, and when the interactor is off (disabled, inactive or
    // enableInteraction false). The hit's collider is valid until the end of the frame.
    bool TryGetCurrent3DRaycastHit(RaycastHit& hit);
    glm::vec3 ray_origin() const { return game_object().position(); }
    glm::vec3 ray_direction() const { return game_object().forward(); }

private:
    std::vector<RaycastHit> hits_; // reused: no allocation once it has grown
};

// The ray's line: after every frame it works out where the line runs (the interactor's origin to
// its hit, or to its full length when nothing is hit) for the drawing. Disabling the component
// hides the line. Expects an XRRayInteractor on the same object.
class XRInteractorLineVisual : public Component {
public:
    float lineWidth = 0.02f;
    glm::vec4 validColorGradient{1.0f, 1.0f, 1.0f, 1.0f};   // over a hit
    glm::vec4 invalidColorGradient{1.0f, 0.0f, 0.0f, 0.6f}; // pointing at nothing

    // The line of the last after-every-frame step; shown while the component is live.
    bool visible() const { return is_active_and_enabled() && ready_; }
    const glm::vec3& line_start() const { return start_; }
    const glm::vec3& line_end() const { return end_; }
    bool line_hits() const { return hits_; }
    const glm::vec4& line_color() const { return hits_ ? validColorGradient : invalidColorGradient; }

protected:
    void on_start() override;
    void on_late_update() override;

private:
    Handle<XRRayInteractor> interactor_;
    bool ready_ = false;
    bool hits_ = false;
    glm::vec3 start_{0.0f}, end_{0.0f};
};

enum class MatchOrientation { WorldSpaceUp, TargetUp, TargetUpAndForward, None };

struct TeleportRequest {
    glm::vec3 destinationPosition{0.0f};
    glm::quat destinationRotation{1.0f, 0.0f, 0.0f, 0.0f};
    double requestTime = 0;
    MatchOrientation matchOrientation = MatchOrientation::WorldSpaceUp;
};

// Names the rig that the locomotion providers on it move.
class LocomotionSystem : public Component {
public:
    Handle<XROrigin> xrOrigin;
};

// Moves the rig for queued teleport requests, in its own every-frame step: the rig's up axis is
// matched as the request asks, then the rig moves so that the camera's floor point lands on the
// destination; beginLocomotion and endLocomotion are raised around the move. Finds its rig
// through `system`, else a LocomotionSystem or XROrigin on its object or a parent, else the
// scene's first XROrigin.
class TeleportationProvider : public Component {
public:
    Handle<LocomotionSystem> system;

    // Listeners are added with an owner so that a component removes its own when disabled:
    //   provider->endLocomotion.add([this] { OnTeleportEnd(); }, this);
    //   provider->endLocomotion.remove_owner(this);
    Event<> beginLocomotion;
    Event<> endLocomotion;

    // Keeps the request for this frame's step; a later request in the same frame replaces it.
    // False (with a log line) when the provider is not live.
    bool QueueTeleportRequest(const TeleportRequest& request);
    bool has_pending_request() const { return pending_; }
    XROrigin* xr_origin();

protected:
    void on_start() override;
    void on_update() override;

private:
    void carry_out(const TeleportRequest& request);
    Handle<XROrigin> origin_;
    TeleportRequest request_;
    bool pending_ = false;
};

// Marks its object's colliders as a teleport destination. RequestTeleport queues a teleport onto
// the given point with its teleportationProvider (else the scene's first provider).
class TeleportationArea : public Component {
public:
    Handle<TeleportationProvider> teleportationProvider;
    MatchOrientation matchOrientation = MatchOrientation::WorldSpaceUp;

    // The area a ray hit stands for, or nullptr.
    static TeleportationArea* of(const Collider& collider) { return collider.get_component<TeleportationArea>(); }
    bool RequestTeleport(const glm::vec3& point);
};

// Registers the XR component types with their scene fields.
void register_xr(TypeRegistry& registry);

} // namespace cw
