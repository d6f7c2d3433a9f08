/*
 * Connects tracked head and hand poses to scene objects and moves the whole rig for teleports. One
 * `XRInput` service per world wraps the input actions as three devices; `XROrigin` copies the
 * head's pose to the camera and each `XRController` copies a matching device's pose to its own
 * object, as local poses, so moving the rig carries them along. Rays start from an interactor and
 * skip the rig's own colliders. A `TeleportationArea` only queues a request; the provider carries
 * it out in its next update by turning the rig about the camera and then shifting it.
 */
#include "packages/xr/xr.h"

#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "packages/xr/xr_codec.h"

namespace cw {

namespace {

constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};

glm::quat quat_of(const glm::vec4& v) {
    if (v == glm::vec4(0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); // never reported
    // The glm constructor takes w first while the action stores it last, hence the reordering.
    return glm::normalize(glm::quat(v.w, v.x, v.y, v.z));                 // stored x, y, z, w
}

// The heading of a rotation: its turn about the up axis only.
glm::quat yaw_of(const glm::quat& q) {
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    f.y = 0;
    // Looking straight up or down leaves no horizontal direction, so the heading falls back to
    // none.
    if (glm::length(f) <= 1e-5f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // With x first and z second, forward along +z is 0 and along +x is 90 degrees, matching a
    // positive turn about the up axis.
    return glm::angleAxis(std::atan2(f.x, f.z), kWorldUp);
}

// `v` without its part along unit `axis`, normalised; zero when nothing is left.
glm::vec3 flatten(const glm::vec3& v, const glm::vec3& axis) {
    glm::vec3 f = v - axis * glm::dot(v, axis);
    const float len = glm::length(f);
    // Callers compare the result with the exact zero vector to detect a missing direction, so
    // return zero itself here, not a tiny remainder.
    return len <= 1e-5f ? glm::vec3(0.0f) : f / len;
}

} // namespace

std::string characteristics_to_string(std::uint32_t flags) {
    // The opening bracket makes the size 1, so the separator appears from the second name on.
    // Flags with no known bit give "[]".
    std::string s = "[";
    for (const CharacteristicName& c : kCharacteristicNames)
        if (flags & c.flag) s += (s.size() > 1 ? ", " : "") + std::string(c.name);
    return s + "]";
}

// Devices --------------------------------------------------------------------------------------

bool XRInputDevice::try_get_rotation(glm::quat& rotation) const {
    // Success means only that the action exists: before its first report the caller gets the
    // identity and true.
    if (!rotation_action_) return false;
    rotation = quat_of(rotation_action_->value());
    return true;
}

bool XRInputDevice::try_get_position(glm::vec3& position) const {
    if (!is_valid()) return false;
    // A position action that has reported wins (waiting: it never has).
    if (position_action_ && position_action_->phase() != ActionPhase::waiting) {
        position = glm::vec3(position_action_->value());
        return true;
    }
    if (!head_) return false; // the head without positional tracking
    glm::vec3 head_position(0.0f);
    glm::quat head_rotation(1.0f, 0.0f, 0.0f, 0.0f);
    // The results are ignored on purpose of the defaults above: with a head that has no position,
    // the hand is placed by its offset around the tracking origin.
    head_->try_get_position(head_position);
    head_->try_get_rotation(head_rotation);
    // Only the heading turns the offset, so looking down or tilting the head does not swing the
    // estimated hands.
    position = head_position + yaw_of(head_rotation) * hand_offset_;
    return true;
}

XRInput::XRInput(World& world) : world_(world) {
    head_.characteristics = HeadMounted | TrackedDevice;
    head_.name = "XR Head";
    left_.characteristics = Left | Controller | TrackedDevice | HeldInHand;
    left_.name = "XR Controller Left";
    // Both hands point at the head member of this same object, so the service has to stay at its
    // address while the devices are in use.
    left_.head_ = &head_;
    left_.hand_offset_ = kLeftHandOffset;
    right_.characteristics = Right | Controller | TrackedDevice | HeldInHand;
    right_.name = "XR Controller Right";
    right_.head_ = &head_;
    right_.hand_offset_ = kRightHandOffset;
    bind_actions();
}

void XRInput::bind_actions() {
    // Every binding is overwritten on each call, so it can be repeated after the set of actions
    // changes. `XROrigin::on_enable` relies on that.
    InputActions& a = world_.actions();
    head_.rotation_action_ = a.find("HeadRotation");
    head_.position_action_ = a.find("HeadPosition");
    left_.rotation_action_ = a.find("LeftHandPose");
    left_.position_action_ = a.find(kLeftHandPositionAction);
    right_.rotation_action_ = a.find("RightHandPose");
    right_.position_action_ = a.find(kRightHandPositionAction);
}

void XRInput::devices_with_characteristics(std::uint32_t flags, std::vector<XRInputDevice*>& out) {
    out.clear();
    // All requested bits must be present, not just one, and flags of 0 match every valid device.
    // The order is fixed as head, left, right, and `find_device` takes the first: asking for just
    // `Controller` gives the left hand when it is valid.
    for (XRInputDevice* d : {&head_, &left_, &right_})
        if (d->is_valid() && (d->characteristics & flags) == flags) out.push_back(d);
}

// XROrigin -------------------------------------------------------------------------------------

void XROrigin::on_enable() {
    XRInput& xr = world().service<XRInput>();
    xr.bind_actions(); // the action set may have been loaded after the service was made
    head_ = &xr.head();
    if (!head_->is_valid()) log::warning("XROrigin on " + game_object().path() + ": no HeadRotation action, the camera is not tracked");
    if (GameObject* offset = cameraFloorOffsetObject.get()) {
        glm::vec3 p = offset->local_position();
        // With floor-level tracking the poses already contain the height above the floor, so the
        // authored offset would be added twice.
        p.y = xr.floor_level_tracking() ? 0.0f : cameraYOffset;
        offset->set_local_position(p);
        // A rig whose offset object is its camera has no floor of its own to stand on.
        on_floor_ = xr.floor_level_tracking() && offset != cameraObject.get();
    } else {
        log::warning("XROrigin on " + game_object().path() + ": cameraFloorOffsetObject is not set");
    }
    if (!cameraObject) log::warning("XROrigin on " + game_object().path() + ": cameraObject is not set");
}

void XROrigin::on_update() {
    if (on_floor_) stand_on_floor();
    GameObject* camera = cameraObject.get();
    if (!camera || !head_) return;
    glm::quat r;
    // Rotation and position are applied separately, so a headset that reports only rotation still
    // turns the view.
    if (head_->try_get_rotation(r)) camera->set_local_rotation(r);
    // Without positional tracking the camera keeps the place the scene (or a height keeper) gave it.
    glm::vec3 p;
    if (head_->try_get_position(p)) camera->set_local_position(p);
}

void XROrigin::stand_on_floor() {
    GameObject* offset = cameraFloorOffsetObject.get();
    if (!offset) return;
    // From a little above the root, so that a root on the floor finds that floor.
    constexpr float kAbove = 0.5f, kDepth = 20.0f;
    // The rig's own up axis is used, not the world's, so the search also works for a tilted rig.
    const glm::vec3 up = origin().up(), root = origin().position();
    // The ray starts 0.5 m above the root and is 20.5 m long, so it ends 20 m below the root.
    world().physics().raycast_all(root + up * kAbove, -up, floor_hits_, kAbove + kDepth, false);
    const GameObject& rig = origin();
    // The first hit outside the rig counts as the floor, which relies on the hits being ordered
    // from near to far. With no such hit the offset keeps its last height.
    for (const RaycastHit& h : floor_hits_) {
        const GameObject& o = h.collider->game_object();
        if (&o == &rig || o.is_descendant_of(rig)) continue; // the rig's own capsule
        glm::vec3 p = offset->local_position();
        // The floor's height relative to the root, along up: a root 1.2 m above the floor gives
        // -1.2, and a floor 0.1 m above the root gives 0.1.
        const float y = -glm::dot(root - h.point, up);
        if (p.y != y) p.y = y, offset->set_local_position(p); // a move marks the subtree's poses
        return;
    }
}

float XROrigin::camera_in_origin_space_height() const {
    const GameObject* camera = cameraObject.get();
    if (!camera) return 0.0f;
    // Measured along the rig's up axis, so it stays right when the rig is tilted or stands at any
    // height in the world.
    return glm::dot(camera->position() - origin().position(), origin().up());
}

glm::vec3 XROrigin::camera_floor_point() const {
    const GameObject* camera = cameraObject.get();
    if (!camera) return origin().position();
    // The camera's position dropped along up into the plane through the rig's origin: the spot
    // below the user, which can be some way from the rig's centre.
    return camera->position() - origin().up() * camera_in_origin_space_height();
}

void XROrigin::move_camera_floor_to(const glm::vec3& floor_point) {
    // Shifts the rig by the gap between the two points, so the user and not the rig's centre
    // arrives. With the rig at x 0, the camera at x 0.3 and a target at x 5, the rig goes to 4.7.
    origin().set_position(origin().position() + (floor_point - camera_floor_point()));
}

void XROrigin::rotate_about(const glm::quat& turn, const glm::vec3& pivot) {
    GameObject& o = origin();
    // The old position is read before anything changes. Half a turn about y with the rig at x 0
    // and the pivot at x 1 puts the rig at x 2, and the pivot itself stays in place.
    const glm::vec3 p = o.position();
    o.set_rotation(glm::normalize(turn * o.rotation()));
    o.set_position(pivot + turn * (p - pivot));
}

void XROrigin::match_origin_up(const glm::vec3& up) {
    const float len = glm::length(up);
    // An up vector without length names no direction, so the rig keeps its orientation.
    if (len <= 1e-5f) return;
    const glm::vec3 from = origin().up(), to = up / len;
    // Within roughly 0.08 degrees the rig counts as aligned and is not rewritten.
    if (glm::dot(from, to) > 1.0f - 1e-6f) return;
    const GameObject* camera = cameraObject.get();
    // Turning about the camera keeps the viewpoint where it is while the rig swings around it.
    rotate_about(glm::rotation(from, to), camera ? camera->position() : origin().position());
}

void XROrigin::match_camera_forward(const glm::vec3& forward) {
    const glm::vec3 up = origin().up();
    const GameObject* camera = cameraObject.get();
    const glm::vec3 have = flatten(camera ? camera->forward() : origin().forward(), up);
    const glm::vec3 want = flatten(forward, up);
    // A camera or target looking straight along up has no heading to compare, so the rig is left
    // as it is.
    if (have == glm::vec3(0.0f) || want == glm::vec3(0.0f)) return;
    // Sine and cosine of the turn go into `atan2`, which gives a signed angle over the full
    // circle: with up along y, from +z to +x is +90 degrees. Turning only about up leaves the
    // result of `match_origin_up` intact.
    const float angle = std::atan2(glm::dot(glm::cross(have, want), up), glm::dot(have, want));
    rotate_about(glm::angleAxis(angle, up), camera ? camera->position() : origin().position());
}

// XRController ---------------------------------------------------------------------------------

void XRController::find_device() {
    world().service<XRInput>().devices_with_characteristics(controllerCharacteristics, found_);
    device_ = found_.empty() ? nullptr : found_.front();
    // `on_update` searches again every frame while no device is found, so the warning is limited
    // to the first search.
    if (!device_ && !searched_)
        log::warning("XRController on " + game_object().path() + ": no XR device with " +
                     characteristics_to_string(controllerCharacteristics));
    searched_ = true;
}

void XRController::on_start() {
    find_device();
    GameObject& self = game_object();
    // A model that is already set wins over the prefab, so no second copy is made.
    if (!model && modelPrefab) {
        GameObject* parent = modelParent.get();
        if (!parent) {
            parent = world().create_object("[" + self.name() + "] Model Parent", &self);
            modelParent = parent;
        }
        if (GameObject* copy = world().instantiate_for(*this, "modelPrefab", *modelPrefab, parent)) {
            copy->set_local_position(glm::vec3(0.0f));
            copy->set_local_rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            copy->set_active(true); // the prefab may be a deactivated template
            model = copy;
        }
    }
    // With a model but no parent, the model itself becomes the object that hiding switches off.
    if (!modelParent && model) modelParent = model;
    xr_ = &world().service<XRInput>();
    // The authored choice is saved before hand tracking can override it below; `on_update`
    // restores it when the hands are no longer tracked.
    authored_hide_ = hideControllerModel;
    hands_tracked_ = xr_->hands_tracked();
    if (hands_tracked_) hideControllerModel = false;
    set_hide_controller_model(hideControllerModel);
}

void XRController::set_hide_controller_model(bool hide) {
    hideControllerModel = hide;
    // Only the model's parent is switched, so hiding the model does not by itself deactivate this
    // controller.
    if (GameObject* p = modelParent.get()) p->set_active(!hide);
}

void XRController::on_update() {
    // Acts only when the tracking state changes, so a visibility set in between holds until the
    // next switch. It comes before the tracking check, so it also works with `enableInputTracking`
    // off.
    if (xr_ && xr_->hands_tracked() != hands_tracked_) {
        hands_tracked_ = !hands_tracked_;
        set_hide_controller_model(hands_tracked_ ? false : authored_hide_);
    }
    if (!enableInputTracking) return;
    // Searches again when the device is missing or has lost its action, and gives up for this
    // frame if none matches.
    if (!device_ || !device_->is_valid()) {
        find_device();
        if (!device_) return;
    }
    glm::vec3 p;
    glm::quat r;
    if (device_->try_get_position(p)) game_object().set_local_position(p);
    if (device_->try_get_rotation(r)) game_object().set_local_rotation(r);
}

// XRRayInteractor ------------------------------------------------------------------------------

bool XRRayInteractor::TryGetCurrent3DRaycastHit(RaycastHit& hit) {
    if (!is_active_and_enabled() || !enableInteraction || maxRaycastDistance <= 0) return false;
    if ((raycastMask & 1) == 0) return false; // every object is on layer 0
    GameObject& self = game_object();
    // The rig's own colliders (its character controller, a collider on a hand) are not targets.
    const XROrigin* rig = self.get_component_in_parent<XROrigin>();
    // Inside a rig everything below the rig is skipped; without one, only this object and its
    // children.
    const GameObject& own = rig ? rig->game_object() : self;
    world().physics().raycast_all(ray_origin(), ray_direction(), hits_, maxRaycastDistance, false);
    // Takes the first foreign hit, again relying on near-to-far order. `hit` is written only on
    // success, so callers must check the result before using it.
    for (const RaycastHit& h : hits_) {
        const GameObject& o = h.collider->game_object();
        if (&o == &own || o.is_descendant_of(own)) continue;
        hit = h;
        return true;
    }
    return false;
}

// XRInteractorLineVisual -----------------------------------------------------------------------

void XRInteractorLineVisual::on_start() {
    interactor_ = game_object().get_component<XRRayInteractor>();
    if (!interactor_) log::warning("XRInteractorLineVisual on " + game_object().path() + ": no XRRayInteractor on the object");
}

void XRInteractorLineVisual::on_late_update() {
    // Read in the late update, after controllers have set their poses in `on_update`, so the line
    // starts at this frame's hand.
    XRRayInteractor* ray = interactor_.get();
    ready_ = ray && ray->is_active_and_enabled() && ray->enableInteraction;
    if (!ready_) return;
    start_ = ray->ray_origin();
    RaycastHit hit;
    hits_ = ray->TryGetCurrent3DRaycastHit(hit);
    // Without a hit the line runs the full length of the ray.
    end_ = hits_ ? hit.point : start_ + ray->ray_direction() * ray->maxRaycastDistance;
}

// Teleportation --------------------------------------------------------------------------------

XROrigin* TeleportationProvider::xr_origin() {
    // Tried in order: the cached rig, the assigned system's rig, a locomotion system on or above
    // this object, a rig on or above it, then any rig in the world. A failed search leaves the
    // cache empty, so the next call tries again.
    if (XROrigin* o = origin_.get()) return o;
    // Looked up when first needed and after the rig went away, never in an idle frame.
    XROrigin* found = nullptr;
    if (LocomotionSystem* s = system.get()) found = s->xrOrigin.get();
    if (!found)
        if (LocomotionSystem* s = game_object().get_component_in_parent<LocomotionSystem>()) found = s->xrOrigin.get();
    if (!found) found = game_object().get_component_in_parent<XROrigin>();
    if (!found) found = world().find_object_of_type<XROrigin>();
    origin_ = found;
    return found;
}

void TeleportationProvider::on_start() {
    // Finds the rig early, but a missing one is only a warning: `on_update` looks again when a
    // request is due.
    if (!xr_origin()) log::warning("TeleportationProvider on " + game_object().path() + ": no XR origin to move yet");
}

bool TeleportationProvider::QueueTeleportRequest(const TeleportRequest& request) {
    if (!is_active_and_enabled()) {
        log::warning("TeleportationProvider on " + game_object().path() + " is not active: teleport request dropped");
        return false;
    }
    // There is a single slot, so a second request before the next update replaces the first. True
    // means queued, not yet moved.
    request_ = request;
    pending_ = true;
    return true;
}

void TeleportationProvider::on_update() {
    if (!pending_) return;
    // Cleared before the events are raised, so a request queued by a listener stays pending for
    // the next update. It also means a request is dropped, not retried, when there is no rig.
    pending_ = false;
    XROrigin* origin = xr_origin();
    if (!origin) {
        log::error("TeleportationProvider on " + game_object().path() + ": no XR origin to move");
        return;
    }
    beginLocomotion.raise();
    carry_out(request_);
    endLocomotion.raise();
}

void TeleportationProvider::carry_out(const TeleportRequest& r) {
    // Dereferenced without a check: call this only after `xr_origin()` has returned a rig, as that
    // call fills `origin_`.
    XROrigin& origin = *origin_.get();
    glm::quat target = r.destinationRotation;
    const bool reads_rotation =
        r.matchOrientation == MatchOrientation::TargetUp || r.matchOrientation == MatchOrientation::TargetUpAndForward;
    if (reads_rotation) {
        // A quaternion of zero length describes no rotation and cannot be normalised meaningfully.
        // The modes that ignore the rotation skip this check and its warning.
        if (glm::length(glm::vec4(target.x, target.y, target.z, target.w)) < 1e-6f) {
            log::warning("TeleportationProvider: a teleport request without a destination rotation; using the identity");
            target = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        } else {
            target = glm::normalize(target);
        }
    }
    switch (r.matchOrientation) {
    case MatchOrientation::WorldSpaceUp: origin.match_origin_up(kWorldUp); break;
    case MatchOrientation::TargetUp: origin.match_origin_up(target * kWorldUp); break;
    case MatchOrientation::TargetUpAndForward:
        // Up comes first, because the forward match turns about the rig's up axis and needs the
        // final one.
        origin.match_origin_up(target * kWorldUp);
        origin.match_camera_forward(target * glm::vec3(0, 0, 1));
        break;
    case MatchOrientation::None: break;
    }
    // The shift comes last: tilting the rig about the camera moves the floor point below it, so an
    // earlier shift would miss the destination.
    origin.move_camera_floor_to(r.destinationPosition);
}

bool TeleportationArea::RequestTeleport(const glm::vec3& point) {
    if (!is_active_and_enabled()) return false;
    TeleportationProvider* provider = teleportationProvider.get();
    // The provider found here is not stored, so an area without an assigned one searches the world
    // on each request.
    if (!provider) provider = world().find_object_of_type<TeleportationProvider>();
    if (!provider) {
        log::warning("TeleportationArea on " + game_object().path() + ": no teleportation provider");
        return false;
    }
    TeleportRequest r;
    r.destinationPosition = point;
    // The area's own rotation serves as the target, so `TargetUpAndForward` makes the user face
    // along the area's forward axis.
    r.destinationRotation = game_object().rotation();
    r.requestTime = world().clock().time();
    r.matchOrientation = matchOrientation;
    return provider->QueueTeleportRequest(r);
}

// Registration ---------------------------------------------------------------------------------

void register_xr(TypeRegistry& registry) {
    // Only authored fields are registered here. Run-time state such as the device found, the
    // cached rig or a pending request is left out.
    registry.component<XROrigin>("XROrigin")
        .field(CW_MEMBER(XROrigin, cameraFloorOffsetObject))
        .field(CW_MEMBER(XROrigin, cameraObject))
        .field(CW_MEMBER(XROrigin, cameraYOffset));
    registry.component<XRController>("XRController")
        .field(CW_MEMBER(XRController, controllerCharacteristics))
        .field(CW_MEMBER(XRController, modelPrefab))
        .field(CW_MEMBER(XRController, modelParent))
        .field(CW_MEMBER(XRController, model))
        .field(CW_MEMBER(XRController, hideControllerModel))
        .field(CW_MEMBER(XRController, enableInputTracking));
    registry.component<XRRayInteractor>("XRRayInteractor")
        .field(CW_MEMBER(XRRayInteractor, maxRaycastDistance))
        .field(CW_MEMBER(XRRayInteractor, raycastMask))
        .field(CW_MEMBER(XRRayInteractor, enableInteraction));
    registry.component<XRInteractorLineVisual>("XRInteractorLineVisual")
        .field(CW_MEMBER(XRInteractorLineVisual, lineWidth))
        .field(CW_MEMBER(XRInteractorLineVisual, validColorGradient))
        .field(CW_MEMBER(XRInteractorLineVisual, invalidColorGradient));
    registry.component<LocomotionSystem>("LocomotionSystem").field(CW_MEMBER(LocomotionSystem, xrOrigin));
    registry.component<TeleportationProvider>("TeleportationProvider")
        .field(CW_MEMBER(TeleportationProvider, system));
    registry.component<TeleportationArea>("TeleportationArea")
        .field(CW_MEMBER(TeleportationArea, teleportationProvider))
        .field(CW_MEMBER(TeleportationArea, matchOrientation));
}

} // namespace cw
