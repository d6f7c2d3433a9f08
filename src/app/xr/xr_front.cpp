/*
 * Runs the desktop program with a headset attached: run_xr starts the runtime, builds the
 * extension on its stack and passes a pointer to it into run_desktop. Each frame, frame_input
 * polls the session, begins a headset frame and feeds the controls; draw then renders both eyes
 * into that same frame, ends it and shows the left picture in the window. One stick-turn state
 * serves both the fed poses and the eye views. A failure is kept as the exit code, which also
 * keeps later frames away from the headset.
 */
#include "app/xr/xr_front.h"

#include <epoxy/gl.h>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_render.h"
#include "app/runner/script.h"
#include "app/xr/xr_input.h"
#include "app/xr/xr_instance.h"
#include "app/xr/xr_rules.h"
#include "app/xr/xr_session.h"
#include "core/game_object.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "engine/render/rendering.h"
#include "packages/xr/xr.h"

namespace cw {
namespace {

// The headset's side of the window's run: the session's events and frames, its input, the two
// eyes through the window's renderer, the left one mirrored into the window.
class XrFrontEnd final : public DesktopExtension {
  public:
    explicit XrFrontEnd(const XrRuntime& runtime) : session_(runtime), controls_(runtime) {}

    // No world is passed in here that could be told to quit, so a failure sets the exit code
    // directly and reports false.
    bool window_opened() override {
        if (!session_.create()) {
            code_ = 1;
            return false;
        }
        return true;
    }

    // Relies on the session made in window_opened, both for the floor level and for attaching the
    // controls.
    void world_ready(World& world) override {
        XRInput& xr = world.service<XRInput>();
        xr.set_floor_level_tracking(session_.floor_level());
        xr.set_hands_tracked(true);
        if (!controls_.create(session_.session(), world.actions())) return fail(world);
        xr.bind_actions(); // the hands' position actions are new
    }

    // The order matters: events decide whether the session still runs, a begun frame supplies the
    // display time, and the controls are located at that time.
    void frame_input(World& world) override {
        if (code_ || ended_) return;
        switch (session_.poll_events()) {
        case XrHeadsetSession::Poll::leave:
            world.quit();
            return;
        case XrHeadsetSession::Poll::failed:
            return fail(world);
        case XrHeadsetSession::Poll::go_on:
            break;
        }
        if (!session_.begin_frame()) return fail(world);
        // Having no frame begun is no error; there is then no display time to locate poses at, and
        // draw skips the eyes by the same test.
        if (!session_.frame_begun()) return;
        if (!controls_.update(session_.session(), session_.base_space(), session_.view_space(),
                              session_.display_time(), turn_))
            return fail(world);
        if (!session_.focused()) {
            snap_.reset();
            return;
        }
        // The turn pivots about the head position that update has just fed, so the player turns on
        // the spot instead of swinging around the tracking origin.
        if (const float degrees = snap_.update(controls_.right_stick_x()); degrees != 0.0f)
            turn_.turn(degrees, controls_.head_position());
    }

    // A begun frame is ended even when nothing was rendered or drawing failed, because OpenXR
    // wants each begun frame matched by an end. The mirror is shown in either case, so the window
    // keeps the last picture while the headset renders none.
    void draw(World& world, const DesktopDraw& frame) override {
        if (!code_ && session_.frame_begun()) {
            if (session_.should_render() && !draw_eyes(world, frame)) fail(world);
            if (!session_.end_frame()) fail(world);
        }
        show_mirror(frame);
    }

    // True means only that the command belongs to the headset; whether it worked is told by the
    // error text.
    bool script_command(World&, const ScriptCommand& c, std::string& error) override {
        switch (c.verb) {
        case ScriptVerb::xr_button:
        case ScriptVerb::xr_axis:
        case ScriptVerb::xr_stick:
        case ScriptVerb::xr_head:
            error = controls_.play(session_.session(), session_.base_space(), c);
            return true;
        default:
            return false;
        }
    }

    // Takes effect once. The controls go before the session because their hand spaces were created
    // from it, and the window's GL context must still be current for the deletions.
    void end() override {
        if (ended_) return;
        ended_ = true;
        session_.leave();
        controls_.destroy();
        session_.destroy();
        if (mirror_fbo_) glDeleteFramebuffers(1, &mirror_fbo_), mirror_fbo_ = 0;
        if (mirror_texture_) glDeleteTextures(1, &mirror_texture_), mirror_texture_ = 0;
    }

    // After a failure frame_input begins no more headset frames, so the headset can no longer set
    // the pace.
    bool paces_frames() const override { return session_.running() && !code_; }
    bool simulates_head() const override { return false; }
    int exit_code() const override { return code_; }

  private:
    // Sets the code before asking the world to quit, so frames that still run skip the headset
    // work.
    void fail(World& world) {
        code_ = 1;
        world.quit();
    }

    // Both eyes in one pass of the renderer (the shadow map and the collecting done once), each
    // posed in the rig's tracking space: the main camera's parent, the camera offset object.
    bool draw_eyes(World& world, const DesktopDraw& frame) {
        if (!session_.acquire_eyes()) return false;
        if (!session_.eyes_acquired()) return true; // the head is not tracked now
        // Without a main camera, or with one that has no parent, tracking space is taken as world
        // space; the planes here apply only when there is no camera.
        glm::mat4 tracking_to_world(1.0f);
        float near_plane = 0.1f, far_plane = 1000.0f;
        if (Camera* camera = Camera::main(world)) {
            if (const GameObject* offset = camera->game_object().parent())
                tracking_to_world = offset->local_to_world();
            near_plane = camera->nearClipPlane;
            far_plane = camera->farClipPlane;
        }
        std::array<RenderView, 2> views;
        for (size_t i = 0; i < 2; ++i) {
            const XrHeadsetSession::Eye& eye = session_.eyes()[i];
            const XrView& located = session_.views()[i];
            RenderView& v = views[i];
            // Each swapchain image has its own framebuffer, and the acquired index picks this
            // frame's.
            v.framebuffer = eye.framebuffers[eye.acquired];
            v.width = eye.width;
            v.height = eye.height;
            // The located pose goes from OpenXR's axes to the engine's, then through the stick
            // turns, then into the world, the same first two steps as for the controllers.
            v.view = eye_view(tracking_to_world, turn_.apply(engine_pose(located.pose)));
            v.projection = eye_projection(located.fov, near_plane, far_plane);
        }
        frame.renderer.draw_views(world, views.data(), views.size(), frame.textures, frame.videos, frame.ui);
        keep_mirror(session_.eyes()[0]);
        return true;
    }

    // The left eye's picture, copied before its image goes back to the runtime.
    void keep_mirror(const XrHeadsetSession::Eye& eye) {
        // The sizes start at 0, so the first picture allocates the storage; later only a changed
        // eye size does.
        if (mirror_width_ != eye.width || mirror_height_ != eye.height) {
            if (!mirror_texture_) glGenTextures(1, &mirror_texture_), glGenFramebuffers(1, &mirror_fbo_);
            glBindTexture(GL_TEXTURE_2D, mirror_texture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, eye.width, eye.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, mirror_fbo_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mirror_texture_, 0);
            mirror_width_ = eye.width;
            mirror_height_ = eye.height;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, eye.framebuffers[eye.acquired]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mirror_fbo_);
        // Source and target are equally large, so nearest filtering loses nothing.
        glBlitFramebuffer(0, 0, eye.width, eye.height, 0, 0, eye.width, eye.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The window: the last left-eye picture as large as fits, black bars around it.
    void show_mirror(const DesktopDraw& frame) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!mirror_fbo_) return;
        // A square picture in a 1600x900 window can cover 900x900 at most; the clear above
        // supplies the black beside it.
        const PixelRect r = letterbox(mirror_width_, mirror_height_, frame.width, frame.height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mirror_fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, mirror_width_, mirror_height_, r.x, r.y, r.x + r.width, r.y + r.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Declared before controls_, so on destruction the controls release their spaces while the
    // session object still exists.
    XrHeadsetSession session_;
    XrControllers controls_;
    SnapTurn snap_;
    TrackingTurn turn_;
    unsigned mirror_fbo_ = 0, mirror_texture_ = 0;
    int mirror_width_ = 0, mirror_height_ = 0;
    // Doubles as the stop flag: nonzero ends all headset frames.
    int code_ = 0;
    bool ended_ = false;
};

} // namespace

// The front end keeps a reference to the runtime, so the runtime is declared first and outlives
// it.
int run_xr(const Options& options) {
    XrRuntime runtime;
    if (runtime.start() != XrRuntime::Start::ok) return 1; // its line is said
    XrFrontEnd front(runtime);
    return run_desktop(options, &front);
}

} // namespace cw
