#include "app/web/web_xr.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_render.h"
#include "app/desktop/gl.h"
#include "app/desktop/render_rules.h"
#include "app/runner/headless.h"
#include "app/runner/script.h"
#include "app/xr/xr_tracking.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/render/rendering.h"
#include "packages/xr/xr.h"

// webxr.js: remembers where the frame's data goes (the address of the struct below).
extern "C" void cw_webxr_init(void* frame, int size);

namespace cw {
namespace {

// What webxr.js writes before each XR frame's step, at fixed offsets in 4-byte words (webxr.js
// names the same offsets; the static_asserts hold both to this layout). Poses are in the
// session's reference space, right-handed, as WebXR gives them.
struct WebXrPose {
    float position[3];
    float orientation[4]; // x, y, z, w
};
struct WebXrView {
    std::int32_t viewport[4]; // x, y, width, height in the layer's framebuffer (GL's bottom-left origin)
    WebXrPose pose;           // the eye
    float projection[16];     // WebXR's projectionMatrix, column-major
};
// The xr-standard gamepad's controls, each 0 to 1: trigger, squeeze, thumbstick press, A/X, B/Y.
enum WebXrButton { kTrigger, kSqueeze, kStickPress, kPrimary, kSecondary, kButtons };
struct WebXrHand {
    std::int32_t present; // an input source of this handedness with a gamepad
    std::int32_t aim_valid;
    WebXrPose aim;        // its target ray
    float buttons[kButtons];
    float stick[2];       // x right, y up (the gamepad's axes[2], -axes[3])
};
struct WebXrFrame {
    std::int32_t running;     // an immersive session is on
    std::int32_t floor_level; // its reference space is local-floor (else local)
    std::int32_t framebuffer; // the layer's framebuffer as a GL id (0: the canvas)
    std::int32_t view_count;  // 0 (no viewer pose this frame) to 2
    std::int32_t head_valid;
    WebXrPose head;
    WebXrView views[2];
    WebXrHand hands[2]; // left, right
};
static_assert(offsetof(WebXrFrame, head) == 5 * 4);
static_assert(offsetof(WebXrFrame, views) == 12 * 4 && sizeof(WebXrView) == 27 * 4);
static_assert(offsetof(WebXrFrame, hands) == 66 * 4 && sizeof(WebXrHand) == 16 * 4);
static_assert(sizeof(WebXrFrame) == 98 * 4);

glm::vec4 as_vec4(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

EnginePose engine_pose_of(const WebXrPose& p) {
    const glm::quat q(p.orientation[3], p.orientation[0], p.orientation[1], p.orientation[2]);
    return engine_pose(glm::vec3(p.position[0], p.position[1], p.position[2]), q);
}

// WebXR's projection (an OpenGL frustum for the eye's field of view, between the session's depth
// planes) as the same frustum between the main camera's clip planes.
glm::mat4 projection_between(const float* m, float near_plane, float far_plane) {
    const glm::mat4 p = glm::make_mat4(m);
    if (p[0][0] == 0.0f || p[1][1] == 0.0f) return p;
    const float right = (p[2][0] + 1.0f) / p[0][0], left = (p[2][0] - 1.0f) / p[0][0];
    const float up = (p[2][1] + 1.0f) / p[1][1], down = (p[2][1] - 1.0f) / p[1][1];
    return projection_from_fov(std::atan(left), std::atan(right), std::atan(up), std::atan(down), near_plane,
                               far_plane);
}

// The input actions' controls the controllers drive, as the OpenXR front end names them.
constexpr std::array<const char*, 2> kHandControls = {"<XRController>{LeftHand}/", "<XRController>{RightHand}/"};
constexpr std::array<const char*, 4> kButtonControls = {"triggerPressed", "gripPressed", "primaryButton",
                                                        "secondaryButton"};
constexpr std::array<WebXrButton, 4> kButtonSources = {kTrigger, kSqueeze, kPrimary, kSecondary};
constexpr const char* kStickControl = "primary2DAxis";
constexpr std::array<const char*, 2> kHandPositionActions = {XRInput::kLeftHandPositionAction,
                                                             XRInput::kRightHandPositionAction};

class WebXrFrontEnd final : public DesktopExtension {
  public:
    bool window_opened() override { return true; }

    void world_ready(World& world) override {
        world_ = &world;
        InputActions& actions = world.actions();
        // The hands' positions get actions of their own, as in the OpenXR front end; they read as
        // never reported (the flat page's hands stay where the head puts them) until a session feeds them.
        for (size_t h = 0; h < 2; ++h)
            if (!actions.find(kHandPositionActions[h])) {
                InputAction& a = actions.add(kHandPositionActions[h], ActionType::pass_through);
                a.add_binding(ActionBinding{std::string(kHandControls[h]) + "devicePosition", ""});
            }
        world.service<XRInput>().bind_actions();
        head_rotation_ = actions.control_slot("<XRHMD>/centerEyeRotation");
        head_position_ = actions.control_slot("<XRHMD>/centerEyePosition");
        for (size_t h = 0; h < 2; ++h) {
            const std::string hand = kHandControls[h];
            for (size_t b = 0; b < kButtonControls.size(); ++b) buttons_[h][b] = actions.control_slot(hand + kButtonControls[b]);
            sticks_[h] = actions.control_slot(hand + kStickControl);
            hand_rotation_[h] = actions.control_slot(hand + "deviceRotation");
            hand_position_[h] = actions.control_slot(hand + "devicePosition");
        }
        cw_webxr_init(&frame_, static_cast<int>(sizeof(frame_)));
    }

    void frame_input(World& world) override {
        if (!frame_.running) {
            if (running_) end_session(world);
            return;
        }
        if (!running_) begin_session(world);
        if (frame_.head_valid) {
            const EnginePose head = turn_.apply(engine_pose_of(frame_.head));
            *head_rotation_ = as_vec4(head.rotation);
            *head_position_ = glm::vec4(head.position, 0.0f);
        }
        for (size_t h = 0; h < 2; ++h) {
            const WebXrHand& in = frame_.hands[h];
            // A controller that is not there reads at rest; its pose keeps its last value.
            for (size_t b = 0; b < kButtonControls.size(); ++b)
                *buttons_[h][b] = glm::vec4(in.present && in.buttons[kButtonSources[b]] >= 0.5f ? 1.0f : 0.0f, 0, 0, 0);
            *sticks_[h] = in.present ? glm::vec4(in.stick[0], in.stick[1], 0.0f, 0.0f) : glm::vec4(0.0f);
            if (in.present && in.aim_valid) {
                const EnginePose aim = turn_.apply(engine_pose_of(in.aim));
                *hand_rotation_[h] = as_vec4(aim.rotation);
                *hand_position_[h] = glm::vec4(aim.position, 0.0f);
            }
        }
        if (const float degrees = snap_.update(sticks_[1]->x); degrees != 0.0f)
            turn_.turn(degrees, glm::vec3(*head_position_));
    }

    void draw(World& world, const DesktopDraw& frame) override {
        if (!running_ || frame_.view_count <= 0) {
            frame.renderer.draw(world, frame.width, frame.height, frame.textures, frame.videos, frame.ui);
            return;
        }
        // The eyes stand in the rig's tracking space: the main camera's parent, the camera offset object.
        glm::mat4 tracking_to_world(1.0f);
        float near_plane = 0.1f, far_plane = 1000.0f;
        if (Camera* camera = Camera::main_cached(world, camera_)) {
            if (const GameObject* offset = camera->game_object().parent()) tracking_to_world = offset->local_to_world();
            near_plane = camera->nearClipPlane;
            far_plane = camera->farClipPlane;
        }
        const size_t count = frame_.view_count < 2 ? 1 : 2;
        for (size_t i = 0; i < count; ++i) {
            const WebXrView& in = frame_.views[i];
            RenderView& v = views_[i];
            v.framebuffer = static_cast<unsigned>(frame_.framebuffer);
            v.x = in.viewport[0];
            v.y = in.viewport[1];
            v.width = in.viewport[2];
            v.height = in.viewport[3];
            v.view = eye_view(tracking_to_world, turn_.apply(engine_pose_of(in.pose)));
            v.projection = projection_between(in.projection, near_plane, far_plane);
        }
        frame.renderer.draw_views(world, views_.data(), count, frame.textures, frame.videos, frame.ui);
        // The 2D UI that follows goes to the canvas, not into the headset's layer.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    bool script_command(World&, const ScriptCommand&, std::string&) override { return false; }
    void end() override {}
    bool paces_frames() const override { return running_; }
    bool simulates_head() const override { return !running_; }
    int exit_code() const override { return 0; }

    World* world() const { return world_; }

  private:
    void begin_session(World& world) {
        running_ = true;
        turn_.reset();
        snap_.reset();
        XRInput& xr = world.service<XRInput>();
        xr.set_hands_tracked(true);
        set_floor_level(world, frame_.floor_level != 0);
        log::info(std::string("WebXR: the session runs (") + (frame_.floor_level ? "local-floor" : "local") + ")");
    }

    void end_session(World& world) {
        running_ = false;
        // The flat page's input again: the head's and hands' tracked values go, and their position
        // actions read as never reported (the scene's camera height is the rig's own again).
        *head_rotation_ = *head_position_ = glm::vec4(0.0f);
        for (size_t h = 0; h < 2; ++h) {
            for (glm::vec4* b : buttons_[h]) *b = glm::vec4(0.0f);
            *sticks_[h] = *hand_rotation_[h] = *hand_position_[h] = glm::vec4(0.0f);
        }
        for (const char* name : {"HeadPosition", kHandPositionActions[0], kHandPositionActions[1]})
            if (InputAction* a = world.actions().find(name); a && a->enabled()) a->disable(), a->enable();
        world.service<XRInput>().set_hands_tracked(false);
        set_floor_level(world, false);
        log::info("WebXR: the session ended");
    }

    // Rigs read the tracking's floor level when they are enabled: the ones enabled now take it
    // again (once per session, not per frame).
    void set_floor_level(World& world, bool on) {
        XRInput& xr = world.service<XRInput>();
        if (xr.floor_level_tracking() == on) return;
        xr.set_floor_level_tracking(on);
        rigs_.clear();
        for (GameObject* root : world.roots()) root->get_components_in_children<XROrigin>(rigs_);
        for (XROrigin* rig : rigs_)
            if (rig->is_active_and_enabled()) rig->set_enabled(false), rig->set_enabled(true);
    }

    WebXrFrame frame_{};
    World* world_ = nullptr;
    bool running_ = false;
    SnapTurn snap_;
    TrackingTurn turn_;
    Handle<Camera> camera_;
    std::array<RenderView, 2> views_;
    glm::vec4* head_rotation_ = nullptr;
    glm::vec4* head_position_ = nullptr;
    std::array<std::array<glm::vec4*, kButtonControls.size()>, 2> buttons_{};
    std::array<glm::vec4*, 2> sticks_{}, hand_rotation_{}, hand_position_{};
    std::vector<XROrigin*> rigs_;
};

WebXrFrontEnd& front_end() {
    static WebXrFrontEnd front;
    return front;
}

} // namespace

DesktopExtension* web_xr_extension() { return &front_end(); }

} // namespace cw

extern "C" {
// Runs one headless-script command (docs/headless-scripts.md) on the page's world, for the browser
// tests that set a scene up as the window tests do ("place /XR Origin 478 0 247"). 0, or 1 after
// the script error's line on the console.
EMSCRIPTEN_KEEPALIVE int cw_web_run_script_line(const char* line) {
    cw::World* world = cw::front_end().world();
    if (!world) return 1;
    std::vector<cw::ScriptCommand> commands;
    cw::ScriptError error;
    if (!cw::parse_script(line ? line : "", commands, error)) {
        std::fprintf(stderr, "script error: %s\n", error.message.c_str());
        return 1;
    }
    return cw::run_script(*world, commands, 1.0 / 72.0);
}
}
