// Placement of the conversation's canvas: it floats in front of the player's view and jumps
// along after a teleport (DialogueCanvasController), or stands at the speaking character when a
// conversation starts (MoveDialoguePanel).
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "packages/conversation/conversation.h"

namespace cw {

class Canvas;
class TeleportationProvider;

// Every frame the canvas closes `smoothSpeed` of the gap to a point `distanceFromCamera` in front
// of `cameraTransform` (or of the main camera, when that object holds no live Camera: the camera
// that renders) (plus `offset` in world axes) and turns the same fraction towards facing
// away from the camera; after a teleport of `teleportationProvider` it is put there at once.
// The smoothing is per frame, not per second.
class DialogueCanvasController : public Component {
public:
    ObjectRef cameraTransform;
    Handle<Canvas> dialogueCanvas;
    float distanceFromCamera = 5.0f;
    glm::vec3 offset{0.0f, 0.6f, 0.0f};
    float smoothSpeed = 0.025f;
    Handle<TeleportationProvider> teleportationProvider;
    glm::vec3 desiredPosition{0.0f}; // the target last computed

    void OnTeleport();

protected:
    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_update() override;

private:
    // desiredPosition from the camera's pose; false (nothing to place) without camera or canvas.
    bool compute_target(GameObject*& canvas, GameObject*& camera);
    bool warned_ = false; // a missing camera or canvas is reported once
};

// On the question-and-answer character, which takes part in the conversation: when one starts it
// turns towards the main camera (about the vertical axis) and puts the canvas holding the
// dialogue UI's main panel at `offset` in its own axes, with its rotation, mirrored if `flip`.
class MoveDialoguePanel : public Component, public ConversationStartListener {
public:
    bool lookAtCamera = true;
    bool flip = true;
    glm::vec3 offset{0.0f};

    void on_conversation_start(GameObject& other_participant) override;
};

// Facing for a canvas at `at` seen from `from`: forward from `from` to `at`, world up. Returns
// `current` where the direction is too short or vertical.
glm::quat canvas_facing(const glm::vec3& from, const glm::vec3& at, const glm::quat& current);
// Normalised linear interpolation along the shorter arc.
glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t);

} // namespace cw
