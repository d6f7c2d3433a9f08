#include "app/desktop/desktop.h"

#include <SDL.h>
#include "app/desktop/gl.h"
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <time.h>

#include <glm/gtc/quaternion.hpp>

#include "app/common/controls.h"
#include "app/common/register_all.h"
#include "app/desktop/desktop_audio.h"
#include "app/desktop/desktop_render.h"
#include "app/desktop/desktop_textures.h"
#include "app/desktop/desktop_ui.h"
#include "app/desktop/desktop_video.h"
#include "app/png/desktop_png.h"
#include "app/runner/headless.h"
#include "app/runner/script.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "scene/scene_manager.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace cw {
namespace {

// SDL scancodes to the engine's keys (layout-independent positions, as games expect).
Key key_of(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return Key(int(Key::a) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return Key(int(Key::alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return Key(int(Key::keypad1) + (s - SDL_SCANCODE_KP_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return Key(int(Key::f1) + (s - SDL_SCANCODE_F1));
    switch (s) {
    case SDL_SCANCODE_0: return Key::alpha0;
    case SDL_SCANCODE_KP_0: return Key::keypad0;
    case SDL_SCANCODE_KP_ENTER: return Key::keypad_enter;
    case SDL_SCANCODE_KP_PLUS: return Key::keypad_plus;
    case SDL_SCANCODE_KP_MINUS: return Key::keypad_minus;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::keypad_multiply;
    case SDL_SCANCODE_KP_DIVIDE: return Key::keypad_divide;
    case SDL_SCANCODE_KP_PERIOD: return Key::keypad_period;
    case SDL_SCANCODE_RETURN: return Key::return_;
    case SDL_SCANCODE_SPACE: return Key::space;
    case SDL_SCANCODE_BACKSPACE: return Key::backspace;
    case SDL_SCANCODE_ESCAPE: return Key::escape;
    case SDL_SCANCODE_TAB: return Key::tab;
    case SDL_SCANCODE_DELETE: return Key::delete_;
    case SDL_SCANCODE_INSERT: return Key::insert;
    case SDL_SCANCODE_HOME: return Key::home;
    case SDL_SCANCODE_END: return Key::end;
    case SDL_SCANCODE_PAGEUP: return Key::page_up;
    case SDL_SCANCODE_PAGEDOWN: return Key::page_down;
    case SDL_SCANCODE_UP: return Key::up;
    case SDL_SCANCODE_DOWN: return Key::down;
    case SDL_SCANCODE_LEFT: return Key::left;
    case SDL_SCANCODE_RIGHT: return Key::right;
    case SDL_SCANCODE_EQUALS: return Key::equals;
    case SDL_SCANCODE_MINUS: return Key::minus;
    case SDL_SCANCODE_COMMA: return Key::comma;
    case SDL_SCANCODE_PERIOD: return Key::period;
    case SDL_SCANCODE_SLASH: return Key::slash;
    case SDL_SCANCODE_BACKSLASH: return Key::backslash;
    case SDL_SCANCODE_SEMICOLON: return Key::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::quote;
    case SDL_SCANCODE_LEFTBRACKET: return Key::left_bracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::right_bracket;
    case SDL_SCANCODE_GRAVE: return Key::backquote;
    case SDL_SCANCODE_LSHIFT: return Key::left_shift;
    case SDL_SCANCODE_RSHIFT: return Key::right_shift;
    case SDL_SCANCODE_LCTRL: return Key::left_ctrl;
    case SDL_SCANCODE_RCTRL: return Key::right_ctrl;
    case SDL_SCANCODE_LALT: return Key::left_alt;
    case SDL_SCANCODE_RALT: return Key::right_alt;
    default: return Key::none;
    }
}

// Gamepad controls by SDL's game-controller layout (the Xbox names: A is south).
const char* button_path(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "<Gamepad>/buttonSouth";
    case SDL_CONTROLLER_BUTTON_B: return "<Gamepad>/buttonEast";
    case SDL_CONTROLLER_BUTTON_X: return "<Gamepad>/buttonWest";
    case SDL_CONTROLLER_BUTTON_Y: return "<Gamepad>/buttonNorth";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "<Gamepad>/leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "<Gamepad>/rightShoulder";
    case SDL_CONTROLLER_BUTTON_START: return "<Gamepad>/start";
    case SDL_CONTROLLER_BUTTON_BACK: return "<Gamepad>/select";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "<Gamepad>/leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "<Gamepad>/rightStickPress";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "<Gamepad>/dpad/up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "<Gamepad>/dpad/down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "<Gamepad>/dpad/left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "<Gamepad>/dpad/right";
    default: return nullptr;
    }
}

// Script commands that the window plays as device input, through its own handling of keys and
// the mouse (look, capture, UI clicks), so that a scripted run in the window is a player's run.
bool is_device_command(const ScriptCommand& c) {
    switch (c.verb) {
    case ScriptVerb::key_down:
    case ScriptVerb::key_up:
    case ScriptVerb::mouse_down:
    case ScriptVerb::mouse_up:
    case ScriptVerb::mouse_move: return true;
    default: return false;
    }
}

int mouse_button_number(const std::string& s) {
    if (s == "left" || s == "0") return 0;
    if (s == "right" || s == "1") return 1;
    if (s == "middle" || s == "2") return 2;
    return -1;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The shortest frame of a real-time run.
constexpr std::chrono::microseconds kMinFrameTime{1'000'000 / 120};

class Desktop {
public:
    Desktop(const Options& o, DesktopExtension* extension) : options_(o), extension_(extension) {}
    ~Desktop() {
        world_owner_.reset(); // the world goes first, as at the end of run()
        shutdown();
    }

    int run() {
        // Scripted and counted runs step at the fixed frame time, like headless runs.
        std::vector<ScriptCommand> commands;
        const bool counted = !options_.script.empty() || options_.frames || options_.seconds;
        scripted_ = !options_.script.empty();
        if (counted && !read_run_commands(options_, commands)) return 2;
        // A headset's frame loop waits for its own display: the window's swap must not.
        if (!open_window(!counted && !extension_)) return 2;
        if (extension_ && !extension_->window_opened()) return extension_->exit_code() ? extension_->exit_code() : 1;

        register_all(TypeRegistry::shared());
        // Held by the window: in the browser the frames run after run() has returned.
        world_owner_ = std::make_unique<World>(TypeRegistry::shared());
        World& world = *world_owner_;
        world_ = &world;
        if (!prepare_world(world, options_)) return 2;
        if (extension_) extension_->world_ready(world);
        textures_->set_root(world.assets().root());
        videos_->set_root(world.assets().root());
        painter_.set_textures(textures_.get());
        if (!audio_.open(world)) {
            // Said once by DesktopAudio; nothing else to do: sources keep their own time.
        }
        update_view_size();
        world.set_draw_callback([this] { frame(); });
        if (!load_first_scene(world, options_)) return 2;

        int code = 0;
        const auto t0 = std::chrono::steady_clock::now();
        if (counted) {
            code = run_commands(world, commands);
        } else {
#ifdef __EMSCRIPTEN__
            // The browser's requestAnimationFrame calls step_real_time() from here on; run()
            // returns with the game running (see start_web_loop).
            start_web_loop();
            return 0;
#endif
            auto last = std::chrono::steady_clock::now();
            while (!world.quit_requested() && !close_requested_) {
                // At most 120 frames a second where vsync does not hold the swap back (a software
                // renderer, a compositor without it): no core spins on frames nobody sees. A
                // headset's frame loop waits for its own display instead.
                if (!extension_ || !extension_->paces_frames()) std::this_thread::sleep_until(last + kMinFrameTime);
                const auto now = std::chrono::steady_clock::now();
                const double dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
                last = now;
                world.step(dt > 0 ? dt : 1e-4);
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (counted && frames_ > 0)
            std::fprintf(stderr, "citywalk: %llu frames in %.2f s (%.1f frames per second)\n",
                         static_cast<unsigned long long>(frames_), elapsed, frames_ / elapsed);
        if (options_.render_stats) print_render_stats();
        if (!options_.screenshot.empty() && code == 0 && !screenshot()) code = 1;
        if (extension_) {
            extension_->end();
            if (extension_->exit_code() != 0) code = extension_->exit_code();
        }
        world.set_draw_callback(nullptr);
        world_ = nullptr;
        world_owner_.reset();
        return code;
    }

#ifdef __EMSCRIPTEN__
    // One real-time frame as the desktop's loop runs it, without the frame-rate limit (the
    // browser's requestAnimationFrame paces the frames). When the game quits, the loop stops
    // and the page hears of it (Module.onGameQuit).
    void step_real_time() {
        World& world = *world_;
        if (world.quit_requested() || close_requested_) {
            emscripten_cancel_main_loop();
            EM_ASM(if (Module.onGameQuit) Module.onGameQuit(););
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::min(0.1, std::chrono::duration<double>(now - web_last_).count());
        web_last_ = now;
        world.step(dt > 0 ? dt : 1e-4);
    }

    void start_web_loop() {
        web_desktop = this;
        web_last_ = std::chrono::steady_clock::now();
        emscripten_set_main_loop_arg([](void* d) { static_cast<Desktop*>(d)->step_real_time(); }, this, 0, false);
    }

public:
    static inline Desktop* web_desktop = nullptr; // the running game, for the page's exports
    World* world() const { return world_; }
    // The window pixel (origin top left) of a screen-space UI object's centre.
    glm::vec2 ui_point(const GameObject& o) const {
        const glm::vec3 p = o.position();
        return painter_.canvas_to_window({p.x, p.y}, width_, height_);
    }
    void step_once() { step_real_time(); }

private:
    std::chrono::steady_clock::time_point web_last_;
#endif

private:
    bool open_window(bool vsync) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            std::fprintf(stderr, "citywalk: cannot open a window (%s); run with --headless\n", SDL_GetError());
            return false;
        }
        sdl_ = true;
#ifdef __EMSCRIPTEN__
        // WebGL 2: OpenGL ES 3.0. The canvas keeps the page's size (no SDL resizing there).
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        // The renderer's multisampled picture is RGBA8; WebGL blits it only into a canvas of the
        // same format, which one with alpha is.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        const Uint32 window_flags = SDL_WINDOW_OPENGL;
#else
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        const Uint32 window_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("citywalk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultViewWidth,
                                   kDefaultViewHeight, window_flags);
        if (!window_) {
            std::fprintf(stderr, "citywalk: cannot open a window (%s)\n", SDL_GetError());
            return false;
        }
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) {
            std::fprintf(stderr, "citywalk: no OpenGL 3.3 core context (%s)\n", SDL_GetError());
            return false;
        }
        // Counted runs (tests, benchmarks) draw as fast as they can.
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        imgui_ = true;
        ImGui::GetIO().IniFilename = nullptr;
        // The cursor is ours (cursor() below): ImGui's backend would set its own every frame.
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        ImGui::StyleColorsDark();
        if (!painter_.load_fonts()) return false;
        ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
#ifdef __EMSCRIPTEN__
        ImGui_ImplOpenGL3_Init("#version 300 es");
#else
        ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
        if (!renderer_->init()) return false;
        renderer_->set_sky_only(options_.sky_only);
        SDL_StartTextInput();
        return true;
    }

    void shutdown() {
        // The extension's GL objects and its session go while the context is still there.
        if (extension_) extension_->end();
        if (imgui_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            imgui_ = false;
        }
        // GL objects and cursors go while the context and SDL are still there.
        renderer_.reset();
        textures_.reset();
        videos_.reset();
        if (sdl_cursor_) SDL_FreeCursor(sdl_cursor_), sdl_cursor_ = nullptr;
        for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
        pads_.clear();
        if (gl_) SDL_GL_DeleteContext(gl_), gl_ = nullptr;
        if (window_) SDL_DestroyWindow(window_), window_ = nullptr;
        if (sdl_) SDL_Quit(), sdl_ = false;
    }

    void update_view_size() {
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        RenderSettings::of(*world_).set_screen_size({width_, height_});
    }

    void set_head(World& world) {
        if (extension_ && !extension_->simulates_head()) return; // a headset tracks the head
        // Made once: the mouse looks many times a second.
        static const std::string keyboard = "<Keyboard>/simulatedHeadRotation", pad = "<Gamepad>/simulatedHeadRotation";
        const glm::quat q = look_.rotation();
        const glm::vec4 v(q.x, q.y, q.z, q.w);
        world.actions().set_control(keyboard, v);
        world.actions().set_control(pad, v);
    }

    // A script's commands: keys and the mouse as the window's own input, the rest as headless runs
    // do (a key or button name the window does not know goes there too, which reports it).
    int run_commands(World& world, const std::vector<ScriptCommand>& commands) {
        for (const ScriptCommand& c : commands) {
            std::string error;
            if (extension_ && extension_->script_command(world, c, error)) {
                if (error.empty()) continue;
                log::flush_repeats();
                std::fflush(stdout);
                std::fprintf(stderr, "script error at line %d: %s\n", c.line, error.c_str());
                return 1;
            }
            if (is_device_command(c) && device_command(world, c)) continue;
            if (int code = run_script(world, std::vector<ScriptCommand>{c}, options_.frame_time)) return code;
            if (world.quit_requested()) return 0;
        }
        return 0;
    }

    bool device_command(World& world, const ScriptCommand& c) {
        const auto& w = c.words;
        if (c.verb == ScriptVerb::key_down || c.verb == ScriptVerb::key_up) {
            const auto k = key_from_name(w[2]);
            if (!k) return false;
            on_key(world, *k, c.verb == ScriptVerb::key_down);
            return true;
        }
        if (c.verb == ScriptVerb::mouse_move) {
            // Script moves count up as positive, as the mouse axes do; the window's rows count down.
            const glm::vec2 d(static_cast<float>(c.numbers[0]), -static_cast<float>(c.numbers[1]));
            const glm::vec2 to = glm::clamp(mouse_ + d, glm::vec2(0.0f), glm::vec2(width_ - 1, height_ - 1));
            on_motion(world, d, to);
            return true;
        }
        const int b = mouse_button_number(w[2]);
        if (b < 0) return false;
        on_button(world, b, c.verb == ScriptVerb::mouse_down);
        return true;
    }

    static bool captured(World& world) { return world.input().cursor_lock() == CursorLockMode::Locked; }
    // The mouse looks around while it is captured or the right button is held; else it points.
    bool looking(World& world) const { return captured(world) || right_held_; }
    glm::vec2 view_centre() const { return {width_ * 0.5f, height_ * 0.5f}; }
    // Where clicks and hovering go: the cross in the middle of a captured view, else the pointer.
    glm::vec2 pointer_spot(World& world) const { return captured(world) ? view_centre() : mouse_; }

    void capture(World& world) {
        world.input().set_cursor_lock(CursorLockMode::Locked);
        world.input().set_cursor_visible(false);
    }
    void free_cursor(World& world) {
        world.input().set_cursor_lock(CursorLockMode::None);
        world.input().set_cursor_visible(true);
    }

    void on_key(World& world, Key k, bool down) {
        if (down && k == Key::f1) show_help_ = !show_help_, help_scene_.clear();
        if (down && k == Key::f2) show_inspector_ = !show_inspector_;
        if (down && k == Key::f3) show_stats_ = !show_stats_;
        if (down && (k == Key::tab || k == Key::escape) && captured(world)) free_cursor(world);
        world.input().queue_key(k, down);
    }

    // A mouse movement by `d` pixels (right and down positive) to window position `to`.
    void on_motion(World& world, glm::vec2 d, glm::vec2 to) {
        Input& in = world.input();
        if (looking(world)) {
            // The game's mouse axes move only while the mouse looks, so a free pointer on its way
            // to a button turns nothing; the pointer itself stays where it was.
            in.queue_mouse_move(d.x, -d.y);
            look_.turn(d.x, d.y);
            set_head(world);
            return;
        }
        mouse_ = to;
        in.queue_mouse_position({to.x, static_cast<float>(height_) - to.y});
    }

    // A press on the UI belongs to the UI: the game's mouse button hears only presses on the
    // view, and such a press captures the mouse where the scene has a camera to look with.
    void on_button(World& world, int b, bool down) {
        Input& in = world.input();
        if (b == 1) right_held_ = down;
        if (b != 0) {
            in.queue_mouse_button(b, down);
            return;
        }
        const bool imgui = ImGui::GetIO().WantCaptureMouse;
        GameObject* target = imgui ? nullptr : painter_.hit(world, pointer_spot(world), width_, height_);
        if (down) {
            ui_press_ = imgui || target;
            pressed_ = ObjectRef(target);
            if (ui_press_) return;
            in.queue_mouse_button(0, true);
            if (world.ui().focused_field()) world.ui().set_focused(nullptr);
            if (!captured(world) && Camera::main(world)) capture(world);
            return;
        }
        if (!ui_press_) {
            in.queue_mouse_button(0, false);
            return;
        }
        ui_press_ = false;
        if (target && pressed_.get() == target) world.ui().queue_click(target);
        pressed_ = ObjectRef();
    }

    void pad_axis(World& world, Uint8 axis, Sint16 raw) {
        const float v = std::max(-1.0f, raw / 32767.0f);
        InputActions& a = world.actions();
        switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: left_stick_.x = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: left_stick_.y = -v; break; // SDL: down is positive
        case SDL_CONTROLLER_AXIS_RIGHTX: right_stick_.x = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: right_stick_.y = -v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: a.set_control("<Gamepad>/leftTrigger", glm::vec4(v, 0, 0, 0)); return;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: a.set_control("<Gamepad>/rightTrigger", glm::vec4(v, 0, 0, 0)); return;
        default: return;
        }
        if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY)
            a.set_control("<Gamepad>/leftStick", glm::vec4(left_stick_, 0, 0));
        else
            a.set_control("<Gamepad>/rightStick", glm::vec4(right_stick_, 0, 0));
    }

    void events(World& world) {
        Input& in = world.input();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button >= SDL_BUTTON_LEFT && e.button.button <= SDL_BUTTON_RIGHT)
                imgui_pressed_[e.button.button - SDL_BUTTON_LEFT] = true;
            switch (e.type) {
            case SDL_QUIT: close_requested_ = true, world.quit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) update_view_size();
                break;
            default: break;
            }
            // A scripted run plays the script's keys and mouse only: the real devices (and the
            // pointer warps SDL makes around a captured mouse) would make every run different.
            if (scripted_) continue;
            switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                const Key k = key_of(e.key.keysym.scancode);
                if (k != Key::none) on_key(world, k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_TEXTINPUT: in.queue_text(e.text.text); break;
            case SDL_MOUSEMOTION:
                on_motion(world, {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)},
                          {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                              : e.button.button == SDL_BUTTON_RIGHT ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
                if (b < 0) break;
                // A free pointer clicks where the button event says (the last motion may be older).
                if (!looking(world)) mouse_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
                on_button(world, b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: in.queue_scroll(static_cast<float>(e.wheel.y)); break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(c);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (const char* path = button_path(e.cbutton.button))
                    world.actions().set_control(path, glm::vec4(e.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f, 0, 0, 0));
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSTICK) pad_look_ = e.type == SDL_CONTROLLERBUTTONDOWN;
                break;
            case SDL_CONTROLLERAXISMOTION: pad_axis(world, e.caxis.axis, e.caxis.value); break;
            default: break;
            }
        }
        // Holding the right stick pressed turns the head with the stick (a gamepad's mouse look).
        if (pad_look_ && glm::length(right_stick_) > 0.2f) {
            look_.turn(right_stick_.x * 2.0f / MouseLook::kDegreesPerPixel, -right_stick_.y * 2.0f / MouseLook::kDegreesPerPixel);
            set_head(world);
        }
    }

    // The pointer: enter and exit as the mouse moves over UI objects (scenes change under it too).
    // A captured mouse points with the cross in the middle; while the right button looks around,
    // the pointer stays where it is.
    void pointer(World& world) {
        if (right_held_ && !captured(world)) return;
        GameObject* now =
            ImGui::GetIO().WantCaptureMouse ? nullptr : painter_.hit(world, pointer_spot(world), width_, height_);
        if (now == hovered_.get()) return;
        if (now) world.ui().queue_pointer_enter(now);
        else if (GameObject* old = hovered_.get()) world.ui().queue_pointer_exit(old);
        hovered_ = ObjectRef(now);
    }

    // A new scene starts with the view straight ahead, and a scene without a camera (a menu)
    // with a free cursor, whatever the scene before did with it.
    void scene_changed(World& world) {
        if (world.scenes().active_scene() == scene_) return;
        scene_ = world.scenes().active_scene();
        look_ = MouseLook{};
        set_head(world);
        if (!Camera::main(world)) free_cursor(world);
        help_scene_.clear();
    }

    // Cursor lock, visibility and image as the game sets them.
    void cursor(World& world) {
        const Input& in = world.input();
        // Relative mode while the mouse looks: the system pointer hides and stays put.
        const bool locked = looking(world);
        if (locked != (SDL_GetRelativeMouseMode() == SDL_TRUE)) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
        const bool confined = in.cursor_lock() == CursorLockMode::Confined;
        if (confined != (SDL_GetWindowGrab(window_) == SDL_TRUE)) SDL_SetWindowGrab(window_, confined ? SDL_TRUE : SDL_FALSE);
        // The cursor image: Auto makes an SDL colour cursor from it (once, when it changes),
        // ForceSoftware, or an image SDL cannot turn into a cursor, draws it on top of the frame
        // while the system cursor hides; no image is the system arrow.
        if (in.cursor_image() != cursor_name_ || in.cursor_hotspot() != cursor_hotspot_) {
            cursor_name_ = in.cursor_image();
            cursor_hotspot_ = in.cursor_hotspot();
            if (sdl_cursor_) SDL_FreeCursor(sdl_cursor_), sdl_cursor_ = nullptr;
            RgbaImage img;
            if (!cursor_name_.empty() && textures_->pixels(cursor_name_, img)) {
                SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32,
                                                                          img.width * 4, SDL_PIXELFORMAT_RGBA32);
                if (surface) {
                    sdl_cursor_ = SDL_CreateColorCursor(surface, cursor_hotspot_.x, cursor_hotspot_.y);
                    SDL_FreeSurface(surface);
                }
            }
        }
        const bool has_image = !cursor_name_.empty() && textures_->get(cursor_name_).id != 0;
        const bool hardware = has_image && sdl_cursor_ && in.cursor_mode() == CursorMode::Auto;
        software_cursor_ = has_image && !hardware && in.cursor_visible() && !locked;
        SDL_Cursor* want = hardware ? sdl_cursor_ : SDL_GetDefaultCursor();
        if (SDL_GetCursor() != want) SDL_SetCursor(want);
        const int show = in.cursor_visible() && !locked && !software_cursor_ ? SDL_ENABLE : SDL_DISABLE;
        if (SDL_ShowCursor(SDL_QUERY) != show) SDL_ShowCursor(show);
    }

    void stats_overlay(World& world) {
        size_t components = 0;
        struct Count {
            size_t& n;
            void operator()(const GameObject& o) {
                n += o.components().size();
                for (const GameObject* c : o.children()) (*this)(*c);
            }
        } count{components};
        for (const GameObject* r : world.roots()) count(*r);
        ImGui::SetNextWindowPos(ImVec2(8, 8));
        ImGui::SetNextWindowBgAlpha(0.6f);
        ImGui::Begin("##stats", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
        ImGui::Text("frame %.2f ms (%.0f fps)", frame_ms_, frame_ms_ > 0 ? 1000.0 / frame_ms_ : 0.0);
        ImGui::Text("objects %zu  components %zu", world.object_count(), components);
        ImGui::Text("meshes drawn %zu  lights %zu", renderer_->drawn_meshes(), renderer_->light_count());
        ImGui::Text("draw calls %zu (shadow %zu)  triangles %zu (shadow %zu)", renderer_->draw_calls(),
                    renderer_->shadow_draw_calls(), renderer_->triangles(), renderer_->shadow_triangles());
        ImGui::Text("scene %s", world.scenes().active_scene().c_str());
        ImGui::End();
    }

    void inspect(World& world, GameObject& o) {
        ImGui::PushID(&o);
        bool active = o.active_self();
        if (ImGui::Checkbox("##active", &active)) o.set_active(active);
        ImGui::SameLine();
        const bool open = ImGui::TreeNodeEx(o.name().c_str(), o.children().empty() && o.components().empty()
                                                                  ? ImGuiTreeNodeFlags_Leaf
                                                                  : ImGuiTreeNodeFlags_None);
        if (open) {
            for (const auto& c : o.components()) {
                const TypeInfo* type = world.types().find(std::type_index(typeid(*c)));
                const char* name = type ? type->name.c_str() : "(unregistered)";
                ImGui::PushID(c.get());
                if (ImGui::TreeNode(name)) {
                    bool enabled = c->enabled();
                    if (ImGui::Checkbox("enabled", &enabled)) c->set_enabled(enabled);
                    if (type)
                        for (const FieldInfo& f : type->fields) {
                            const std::string value = f.print(static_cast<const void*>(c.get()));
                            ImGui::TextWrapped("%s = %s", f.name.c_str(), value.c_str());
                        }
                    ImGui::TreePop();
                }
                ImGui::PopID();
            }
            for (GameObject* child : o.children()) inspect(world, *child);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    void inspector(World& world) {
        ImGui::SetNextWindowPos(ImVec2(float(width_) - 430, 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(420, float(height_) - 16), ImGuiCond_FirstUseEver);
        if (ImGui::Begin("Inspector", &show_inspector_)) {
            ImGui::Text("scene %s", world.scenes().active_scene().c_str());
            ImGui::Separator();
            for (GameObject* r : world.roots()) inspect(world, *r);
        }
        ImGui::End();
    }

    void help(World& world) {
        // Read from the scene's components when opened and when the scene changes, not each frame.
        if (help_scene_ != world.scenes().active_scene() || help_.empty()) {
            help_ = help_sections(world);
            help_scene_ = world.scenes().active_scene();
        }
        ImGui::SetNextWindowPos(ImVec2(width_ * 0.5f, height_ * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(width_ - 20.0f, height_ - 20.0f));
        ImGui::SetNextWindowBgAlpha(0.85f);
        ImGui::Begin("Hilfe (F1)", &show_help_, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse);
        // The scene's own keys on the left, the desktop's and the controller's on the right.
        for (int pane = 0; pane < 2; ++pane) {
            if (pane == 1) ImGui::SameLine(0, 24);
            ImGui::BeginGroup();
            for (size_t i = 0; i < help_.size(); ++i)
                if ((i >= 2) == (pane == 0)) help_section(help_[i]);
            ImGui::EndGroup();
        }
        ImGui::End();
    }

    // A title and its rows: the keys in a column as wide as the widest, the texts wrapped.
    static void help_section(const HelpSection& section) {
        float keys = 0;
        for (const HelpRow& row : section.rows) keys = std::max(keys, ImGui::CalcTextSize(row.keys.c_str()).x);
        ImGui::TextUnformatted(section.title.c_str());
        ImGui::Separator();
        for (const HelpRow& row : section.rows) {
            const float left = ImGui::GetCursorPosX(); // the pane's left edge, in window space
            ImGui::TextUnformatted(row.keys.c_str());
            ImGui::SameLine(keys + 12);
            ImGui::PushTextWrapPos(left + keys + 12 + kHelpTextWidth);
            ImGui::TextUnformatted(row.what.c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::Spacing();
    }

    // The cross a captured mouse clicks with, white on a dark outline.
    void crosshair() {
        ImDrawList* d = ImGui::GetForegroundDrawList();
        const glm::vec2 c = view_centre();
        for (const auto& [colour, thickness] : {std::pair{IM_COL32(0, 0, 0, 200), 4.0f}, std::pair{IM_COL32(255, 255, 255, 255), 2.0f}}) {
            d->AddLine(ImVec2(c.x - kCross, c.y), ImVec2(c.x + kCross, c.y), colour, thickness);
            d->AddLine(ImVec2(c.x, c.y - kCross), ImVec2(c.x, c.y + kCross), colour, thickness);
        }
    }

    // ImGui's frame without its SDL backend's per-frame calls that go to the X server (the global
    // pointer query, the mouse capture and the cursor it set again every frame, which undid
    // ours): the sizes and the pointer from SDL's own state, each button held now or pressed
    // since the last frame (a click shorter than a frame still counts).
    void imgui_new_frame() {
        ImGuiIO& io = ImGui::GetIO();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) w = h = 0;
        io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        if (w > 0 && h > 0) io.DisplayFramebufferScale = ImVec2(float(width_) / float(w), float(height_) / float(h));
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = imgui_time_ ? double(now - imgui_time_) / double(SDL_GetPerformanceFrequency()) : 1.0 / 60.0;
        io.DeltaTime = static_cast<float>(std::max(dt, 1e-5));
        imgui_time_ = now;
        int x = 0, y = 0;
        const Uint32 buttons = SDL_GetMouseState(&x, &y);
        const bool over = SDL_GetMouseFocus() == window_ || SDL_GetKeyboardFocus() == window_;
        io.MousePos = over ? ImVec2(static_cast<float>(x), static_cast<float>(y)) : ImVec2(-FLT_MAX, -FLT_MAX);
        // ImGui's buttons: 0 left, 1 right, 2 middle; SDL's: left, middle, right.
        const Uint32 masks[3] = {SDL_BUTTON(SDL_BUTTON_LEFT), SDL_BUTTON(SDL_BUTTON_RIGHT), SDL_BUTTON(SDL_BUTTON_MIDDLE)};
        const int pressed[3] = {0, 2, 1}; // imgui_pressed_ is in SDL's order
        for (int b = 0; b < 3; ++b) io.MouseDown[b] = imgui_pressed_[pressed[b]] || (buttons & masks[b]) != 0;
        imgui_pressed_[0] = imgui_pressed_[1] = imgui_pressed_[2] = false;
    }

    // Draws the current state of the world into the back buffer.
    void render(World& world) {
        ImGui_ImplOpenGL3_NewFrame();
        imgui_new_frame();
        ImGui::NewFrame();
        const double t = world.clock().time();
        painter_.draw(world, ImGui::GetBackgroundDrawList(), width_, height_, pressed_.get(), t);
        if (software_cursor_) {
            // The game's cursor image at the mouse, its hotspot on the pointer, over everything.
            const TextureCache::Entry& t = textures_->get(cursor_name_);
            const ImVec2 p0(mouse_.x - cursor_hotspot_.x, mouse_.y - cursor_hotspot_.y);
            ImGui::GetForegroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)), p0,
                                                     ImVec2(p0.x + t.width, p0.y + t.height));
        }
        if (show_stats_) stats_overlay(world);
        if (show_inspector_) inspector(world);
        if (captured(world)) crosshair();
        if (show_help_) help(world);
        ImGui::Render();
        // The submission's CPU time on this thread: what the renderer and the driver's work on
        // this thread cost, not the waits for the rasteriser's threads.
        const double submit = thread_cpu_seconds();
        if (extension_)
            extension_->draw(world, DesktopDraw{*renderer_, *textures_, *videos_, painter_.world_ui(), width_, height_});
        else
            renderer_->draw(world, width_, height_, *textures_, *videos_, painter_.world_ui());
        submit_seconds_ = thread_cpu_seconds() - submit;
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    // Means over the frames after the first kWarmFrames (shader variants compile, textures
    // load and caches fill there): the whole frame from one swap to the next, the 3D pass's
    // draws and the CPU time its submission took.
    static constexpr unsigned long long kWarmFrames = 30;
    void count_render_frame(double frame_seconds) {
        if (frames_ <= kWarmFrames) return;
        ++stat_frames_;
        stat_frame_seconds_ += frame_seconds;
        stat_submit_seconds_ += submit_seconds_;
        stat_draws_ += renderer_->draw_calls();
        stat_triangles_ += renderer_->triangles() + renderer_->shadow_triangles();
    }
    void print_render_stats() const {
        // The last frame's counts first: what the statistics overlay shows.
        std::fprintf(stderr, "citywalk: render last frame: %zu meshes drawn, %zu lights, %zu draw calls\n",
                     renderer_->drawn_meshes(), renderer_->light_count(), renderer_->draw_calls());
        if (stat_frames_ == 0) {
            std::fprintf(stderr, "citywalk: render stats: no frames after the first %llu\n", kWarmFrames);
            return;
        }
        const double n = static_cast<double>(stat_frames_);
        std::fprintf(stderr,
                     "citywalk: render stats: %llu frames, frame %.3f ms, draws %.1f per frame, "
                     "submission %.3f ms per frame, triangles %.0f per frame%s\n",
                     stat_frames_, stat_frame_seconds_ / n * 1e3, static_cast<double>(stat_draws_) / n,
                     stat_submit_seconds_ / n * 1e3, static_cast<double>(stat_triangles_) / n,
                     options_.sky_only ? " (sky only)" : "");
    }

    // The world's drawing phase: input for the next frame, sound, then the picture.
    void frame() {
        World& world = *world_;
        const auto now = std::chrono::steady_clock::now();
        if (frames_ > 0) {
            const double ms = std::chrono::duration<double, std::milli>(now - last_frame_).count();
            frame_ms_ = frame_ms_ == 0 ? ms : frame_ms_ * 0.9 + ms * 0.1;
        }
        if (frames_ > 0) count_render_frame(std::chrono::duration<double>(now - last_frame_).count());
        last_frame_ = now;
        ++frames_;
        scene_changed(world);
        events(world);
        if (extension_) extension_->frame_input(world);
        pointer(world);
        cursor(world);
        audio_.update(world);
        render(world);
        SDL_GL_SwapWindow(window_);
    }

    bool screenshot() {
        World& world = *world_;
        render(world);
        RgbImage img;
        img.width = width_;
        img.height = height_;
        std::vector<std::uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
#ifndef __EMSCRIPTEN__ // WebGL reads the default framebuffer's back buffer without being told
        glReadBuffer(GL_BACK);
#endif
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        img.pixels.resize(static_cast<size_t>(width_) * height_ * 3);
        for (int y = 0; y < height_; ++y) // GL rows run bottom to top
            for (int x = 0; x < width_; ++x)
                for (int k = 0; k < 3; ++k)
                    img.pixels[(static_cast<size_t>(y) * width_ + x) * 3 + k] =
                        rgba[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4 + k];
        std::string why;
        if (!write_png(options_.screenshot, img, &why)) {
            std::fprintf(stderr, "citywalk: screenshot: %s\n", why.c_str());
            return false;
        }
        return true;
    }

    const Options& options_;
    DesktopExtension* extension_ = nullptr;
    World* world_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool sdl_ = false, imgui_ = false;
    int width_ = kDefaultViewWidth, height_ = kDefaultViewHeight;
    std::unique_ptr<World> world_owner_;
    std::unique_ptr<SceneRenderer> renderer_ = std::make_unique<SceneRenderer>();
    std::unique_ptr<TextureCache> textures_ = std::make_unique<TextureCache>();
    std::unique_ptr<VideoScreens> videos_ = std::make_unique<VideoScreens>();
    UiPainter painter_;
    std::string cursor_name_;
    glm::ivec2 cursor_hotspot_{0};
    SDL_Cursor* sdl_cursor_ = nullptr;
    DesktopAudio audio_;
    std::vector<SDL_GameController*> pads_;
    static constexpr float kCross = 9.0f;           // half the crosshair's width, pixels
    static constexpr float kHelpTextWidth = 400.0f; // where the help's texts wrap
    glm::vec2 mouse_{kDefaultViewWidth * 0.5f, kDefaultViewHeight * 0.5f}; // where the game's pointer starts
    glm::vec2 left_stick_{0.0f}, right_stick_{0.0f};
    MouseLook look_;
    bool pad_look_ = false, right_held_ = false, ui_press_ = false, scripted_ = false;
    std::string scene_;
    std::vector<HelpSection> help_;
    std::string help_scene_;
    ObjectRef hovered_, pressed_;
    bool close_requested_ = false;
    bool show_help_ = false, show_inspector_ = false, show_stats_ = false, software_cursor_ = false;
    unsigned long long frames_ = 0;
    double frame_ms_ = 0;
    double submit_seconds_ = 0;
    Uint64 imgui_time_ = 0;
    bool imgui_pressed_[3] = {false, false, false}; // SDL's left, middle, right since the last frame
    unsigned long long stat_frames_ = 0, stat_draws_ = 0, stat_triangles_ = 0;
    double stat_frame_seconds_ = 0, stat_submit_seconds_ = 0;
    std::chrono::steady_clock::time_point last_frame_;
};

} // namespace

int run_desktop(const Options& options, DesktopExtension* extension) {
#ifdef __EMSCRIPTEN__
    // The page's frames run after this returns: the window lives as long as the page, unless
    // the start failed.
    auto* web = new Desktop(options, extension);
    const int started = web->run();
    if (Desktop::web_desktop != web) delete web;
    return started;
#endif
    Desktop desktop(options, extension);
    const int code = desktop.run();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build checks for leaks here, with the world gone but SDL, the GL context and
    // D-Bus still up. Their teardown unloads Mesa's driver, whose globals held the only pointers
    // to its one-time allocations, and closes SDL's D-Bus connection without freeing its buffer:
    // checked at exit, those show as leaks with stacks that end in unloaded code, and a
    // suppression by library cannot name them. Anything of ours that leaked is unreachable here.
    __lsan_do_leak_check();
#endif
    return code;
}

#ifdef __EMSCRIPTEN__
// The page's hooks (docs/web.md): one frame for a WebXR session's own frame loop, and what the
// browser tests read. The returned texts live until the next call.
namespace {
std::string web_text;
}

extern "C" {
EMSCRIPTEN_KEEPALIVE void cw_web_step() {
    if (Desktop::web_desktop) Desktop::web_desktop->step_once();
}

EMSCRIPTEN_KEEPALIVE const char* cw_web_scene() {
    World* w = Desktop::web_desktop ? Desktop::web_desktop->world() : nullptr;
    web_text = w ? w->scenes().active_scene() : std::string();
    return web_text.c_str();
}

// As the headless runner's `print PATH`.
EMSCRIPTEN_KEEPALIVE const char* cw_web_describe(const char* path) {
    World* w = Desktop::web_desktop ? Desktop::web_desktop->world() : nullptr;
    web_text = w ? describe_object(*w, path) : std::string(path) + " missing";
    return web_text.c_str();
}

// "X Y": the canvas pixel of a screen-space UI object's centre; empty when there is no such object.
EMSCRIPTEN_KEEPALIVE const char* cw_web_ui_point(const char* path) {
    World* w = Desktop::web_desktop ? Desktop::web_desktop->world() : nullptr;
    GameObject* o = w ? w->find_path(path) : nullptr;
    web_text.clear();
    if (o) {
        const glm::vec2 p = Desktop::web_desktop->ui_point(*o);
        web_text = std::to_string(p.x) + " " + std::to_string(p.y);
    }
    return web_text.c_str();
}
}
#endif

} // namespace cw
