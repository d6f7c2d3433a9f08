// The desktop's UI drawing: screen-space and world-space canvases with their texts, images (their
// sprites' pixels or plain, with horizontal, vertical and radial fill), buttons, input fields, sliders and the selection
// highlight, drawn into a Dear ImGui draw list; and the pointer hit test that finds the UI object
// under the mouse (the rule itself is engine/ui/ui.h's ui_hit, so tests reach it without a window).
// ImGui stays inside desktop_ui.cpp.
//
// Screen-space canvases are laid out for a 1280 x 720 view (canvas units are pixels there) and
// scaled uniformly to the window, centred; world-space canvases are placed in the world by their
// objects' poses: they are painted in their own planes and handed to the 3D pass as world-space
// triangles (world_ui()), which draws them with the scene's depth.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "app/desktop/desktop_render.h"

struct ImDrawList;
struct ImFont;

namespace cw {

class World;
class GameObject;
class Camera;
class Canvas;
class Graphic;
class TextureCache;

class UiPainter {
public:
    UiPainter() = default;
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Adds the DejaVu faces to ImGui's font atlas (before the atlas is built). False when the
    // font files are missing (the message names them).
    bool load_fonts();
    // Where image sprites come from (loaded there on first use); without it images are plain.
    void set_textures(TextureCache* textures) { textures_ = textures; }
    // Draws every active canvas into `list` for a window of width x height pixels. `pressed` is
    // the object the mouse button went down on and is still held over (drawn pressed), `time` in
    // seconds makes the caret blink.
    void draw(World& world, ImDrawList* list, int width, int height, const GameObject* pressed, double time);
    // The world-space canvases of the last draw(), for SceneRenderer::draw.
    const WorldUiMesh& world_ui() const { return world_ui_; }
    // The object that takes pointer events at window pixel `p` (origin top left), by the hit
    // rule of ui.h (ui_hit, then ui_pointer_target): a screen-space target under the pixel, else
    // the world-space target the main camera's ray through it meets first, unless a drawn mesh
    // stands nearer; nullptr when there is none.
    GameObject* hit(World& world, glm::vec2 p, int width, int height);

    // Window pixels (origin top left) of a point in screen-space canvas units, and back.
    glm::vec2 canvas_to_window(glm::vec2 canvas, int width, int height) const;
    glm::vec2 window_to_canvas(glm::vec2 window, int width, int height) const;

private:
    struct Quad {
        glm::vec2 p[4]; // bottom left, bottom right, top right, top left (window pixels)
        float scale;    // window pixels per canvas unit, along the element's height
        bool valid;
    };
    void walk(GameObject& object, bool world_space);
    void paint(const Graphic& g, const Quad& q);
    Quad place(const Graphic& g) const; // a screen-space element
    void begin_world_ui(World& world);
    void paint_world(const Graphic& g);
    void end_world_ui();
    ImFont* font_for(int style, float pixels) const;

    // Per frame (reused).
    std::vector<Canvas*> canvases_;
    World* world_ = nullptr;
    ImDrawList* list_ = nullptr;
    int width_ = 0, height_ = 0;
    const GameObject* pressed_ = nullptr;
    double time_ = 0;
    // World-space canvases: painted into a list of their own, moved into the world as they go.
    ImDrawList* world_list_ = nullptr;
    const Camera* world_camera_ = nullptr;
    WorldUiMesh world_ui_;

    ImFont* fonts_[4][2] = {};
    TextureCache* textures_ = nullptr; // style (normal, bold, italic, bold italic) x size (small, large)
};

} // namespace cw
