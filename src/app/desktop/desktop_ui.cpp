#include "app/desktop/desktop_ui.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/desktop/desktop_textures.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"

namespace cw {
namespace {

constexpr float kRefWidth = 1280.0f, kRefHeight = 720.0f;
constexpr float kSmallFont = 20.0f, kLargeFont = 48.0f;
constexpr float kPi = 3.14159265358979f;

ImU32 to_u32(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
ImVec2 iv(glm::vec2 v) { return ImVec2(v.x, v.y); }

// Bilinear point of a quad: u across (0 left, 1 right), v up (0 bottom, 1 top).
glm::vec2 at(const glm::vec2 p[4], float u, float v) {
    const glm::vec2 bottom = p[0] + (p[1] - p[0]) * u;
    const glm::vec2 top = p[3] + (p[2] - p[3]) * u;
    return bottom + (top - bottom) * v;
}

Color tint(const Selectable& s, bool pressed_here) {
    Color c = s.color;
    SelectionState state = s.state();
    if (pressed_here && s.can_select()) state = SelectionState::Pressed;
    switch (state) {
    case SelectionState::Highlighted:
    case SelectionState::Selected: return Color(glm::mix(glm::vec3(c), glm::vec3(1.0f), 0.18f), c.a);
    case SelectionState::Pressed: return Color(glm::vec3(c) * 0.72f, c.a);
    case SelectionState::Disabled: return Color(glm::vec3(c) * 0.7f, c.a * 0.5f);
    case SelectionState::Normal: break;
    }
    return c;
}

// The shape of an image in its (u, v) square: whole, or filled horizontally, vertically or
// radially. `tri` and `rect` draw triangles and rectangles given in that square. `size` is the
// element's size: radial fills are pies of the circle inscribed in it (round on screen whatever
// the element's aspect), so their corners stay empty.
template <class Tri, class Rect>
void paint_image(const Image& img, glm::vec2 size, Tri tri, Rect rect) {
    const bool radial = img.type == ImageType::Filled && img.fillMethod != FillMethod::Horizontal &&
                        img.fillMethod != FillMethod::Vertical;
    const float f = std::min(img.fillAmount, 1.0f);
    if (!radial && (img.type != ImageType::Filled || f >= 1.0f)) {
        rect({0, 0}, {1, 1});
        return;
    }
    if (f <= 0 || size.x <= 0 || size.y <= 0) return;
    if (!radial) {
        // Origin 0 fills from the left (bottom), 1 from the right (top).
        float a = 0, b = f;
        if (img.fillOrigin == 1) a = 1 - f, b = 1;
        if (img.fillMethod == FillMethod::Horizontal) rect({a, 0}, {b, 1});
        else rect({0, a}, {1, b});
        return;
    }
    // Angles in radians, 0 = +u, counter-clockwise; clockwise fills sweep towards smaller angles.
    // Radial360 origins: 0 bottom, 1 right, 2 top, 3 left: the pie starts there, its centre in
    // the middle. Radial180: a half disc whose centre is the middle of that edge; a clockwise
    // fill starts along the edge to the left (looking into the half disc), a counter-clockwise
    // one to the right. Radial90: a quarter disc from a corner (0 bottom left, 1 top left, 2 top
    // right, 3 bottom right).
    const int origin = img.fillOrigin & 3;
    const float dir = img.fillClockwise ? -1.0f : 1.0f;
    const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
    glm::vec2 centre(0.5f);
    float start = starts[origin], sweep = 2 * kPi, radius = std::min(size.x, size.y) * 0.5f;
    if (img.fillMethod == FillMethod::Radial180) {
        const glm::vec2 centres[4] = {{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}};
        centre = centres[origin];
        start += dir * kPi / 2;
        sweep = kPi;
        radius = origin % 2 == 0 ? std::min(size.x * 0.5f, size.y) : std::min(size.y * 0.5f, size.x);
    } else if (img.fillMethod == FillMethod::Radial90) {
        const glm::vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        centre = corners[origin];
        const float corner_start[4] = {kPi / 2, 0, -kPi / 2, kPi};
        start = corner_start[origin];
        if (!img.fillClockwise) start -= kPi / 2;
        sweep = kPi / 2;
        radius = std::min(size.x, size.y);
    }
    const glm::vec2 r(radius / size.x, radius / size.y); // the circle's radii in (u, v)
    auto on_circle = [&](float a) { return centre + glm::vec2(std::cos(a), std::sin(a)) * r; };
    const int steps = std::max(2, static_cast<int>(std::ceil(96 * f * sweep / (2 * kPi))));
    glm::vec2 prev = on_circle(start);
    for (int i = 1; i <= steps; ++i) {
        const glm::vec2 next = on_circle(start + dir * sweep * f * i / steps);
        tri(centre, prev, next);
        prev = next;
    }
}

} // namespace

bool UiPainter::load_fonts() {
    static const ImWchar ranges[] = {0x0020, 0x017F, 0x2010, 0x2044, 0x20AC, 0x20AC, 0x2190, 0x21FF,
                                     0x25A0, 0x25FF, 0};
    const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
    const char* files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                            "DejaVuSans-BoldOblique.ttf"};
    ImGuiIO& io = ImGui::GetIO();
    // The first font is ImGui's default: the overlays and the inspector use it.
    if (!std::filesystem::exists(dir / files[0])) {
        log::error("Desktop: font " + (dir / files[0]).string() + " is missing (install fonts-dejavu-core)");
        return false;
    }
    io.Fonts->AddFontFromFileTTF((dir / files[0]).c_str(), 15.0f, nullptr, ranges);
    for (int style = 0; style < 4; ++style) {
        const std::filesystem::path file = dir / files[style];
        const std::filesystem::path use = std::filesystem::exists(file) ? file : dir / files[0];
        fonts_[style][0] = io.Fonts->AddFontFromFileTTF(use.c_str(), kSmallFont, nullptr, ranges);
        fonts_[style][1] = io.Fonts->AddFontFromFileTTF(use.c_str(), kLargeFont, nullptr, ranges);
    }
    return true;
}

ImFont* UiPainter::font_for(int style, float pixels) const {
    return fonts_[style & 3][pixels <= kSmallFont * 1.25f ? 0 : 1];
}

glm::vec2 UiPainter::canvas_to_window(glm::vec2 c, int width, int height) const {
    const float s = std::min(width / kRefWidth, height / kRefHeight);
    const float ox = (width - kRefWidth * s) * 0.5f, oy = (height - kRefHeight * s) * 0.5f;
    return {ox + c.x * s, height - (oy + c.y * s)};
}

UiPainter::Quad UiPainter::place(const Graphic& g) const {
    Quad q{};
    const GameObject& o = g.game_object();
    const glm::vec2 h = g.size * 0.5f;
    const glm::vec3 local[4] = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 w = o.transform_point(local[i]);
        q.p[i] = canvas_to_window({w.x, w.y}, width_, height_);
    }
    q.scale = g.size.y > 0 ? glm::length(q.p[3] - q.p[0]) / g.size.y
                           : std::min(width_ / kRefWidth, height_ / kRefHeight);
    q.valid = true;
    return q;
}

glm::vec2 UiPainter::window_to_canvas(glm::vec2 p, int width, int height) const {
    const float s = std::min(width / kRefWidth, height / kRefHeight);
    const float ox = (width - kRefWidth * s) * 0.5f, oy = (height - kRefHeight * s) * 0.5f;
    return {(p.x - ox) / s, (height - p.y - oy) / s};
}

void UiPainter::walk(GameObject& object, bool world_space) {
    if (!object.active_in_hierarchy()) return;
    for (const auto& c : object.components()) {
        const auto* g = dynamic_cast<const Graphic*>(c.get());
        if (!g || !g->enabled()) continue;
        if (world_space) paint_world(*g);
        else paint(*g, place(*g));
    }
    for (GameObject* child : object.children()) walk(*child, world_space);
}

void UiPainter::draw(World& world, ImDrawList* list, int width, int height, const GameObject* pressed,
                     double time) {
    world_ = &world;
    list_ = list;
    width_ = width, height_ = height;
    pressed_ = pressed;
    time_ = time;
    // The order they are drawn in is the order the pointer's hit rule reads them in (ui.h).
    ui_canvases(world, canvases_);
    begin_world_ui(world);
    for (Canvas* c : canvases_) walk(c->game_object(), c->renderMode == CanvasRenderMode::WorldSpace);
    end_world_ui();
}

UiPainter::~UiPainter() { delete world_list_; }

void UiPainter::begin_world_ui(World& world) {
    world_ui_.clear();
    world_camera_ = Camera::main(world);
    if (!world_list_) world_list_ = new ImDrawList(ImGui::GetDrawListSharedData());
    world_list_->_ResetForNewFrame();
    // Nothing is clipped in an element's own plane; the 3D pass clips to the view.
    world_list_->PushClipRect(ImVec2(-1e7f, -1e7f), ImVec2(1e7f, 1e7f));
    world_list_->PushTextureID(ImGui::GetIO().Fonts->TexID);
}

// A world-space element is painted in its own plane, x right and y down from its top left corner,
// in about the pixels it covers on the screen where it stands (so its text takes the font size it
// shows at), then each new vertex is moved into the world through the element's pose. Without
// a main camera world-space canvases are not drawn.
void UiPainter::paint_world(const Graphic& g) {
    if (!world_camera_) return;
    const glm::mat4 m = g.game_object().local_to_world();
    const float depth = std::max(world_camera_->world_to_viewport_point(glm::vec3(m[3])).z,
                                 world_camera_->nearClipPlane);
    const float pixels_per_metre =
        height_ / (2.0f * std::tan(glm::radians(world_camera_->fieldOfView) * 0.5f) * depth);
    const float s = pixels_per_metre * glm::length(glm::vec3(m[1])); // pixels per canvas unit
    if (!(s > 1e-4f) || !std::isfinite(s)) return;
    const glm::vec2 size = g.size * s;
    Quad q{};
    q.p[0] = {0, size.y}, q.p[1] = {size.x, size.y}, q.p[2] = {size.x, 0}, q.p[3] = {0, 0};
    q.scale = s;
    q.valid = true;
    ImDrawList* screen = list_;
    list_ = world_list_;
    const int first = world_list_->VtxBuffer.Size;
    paint(g, q);
    list_ = screen;
    // Plane (x, y) is the element's local point (x / s - w / 2, h / 2 - y / s, 0).
    const glm::vec2 h = g.size * 0.5f;
    const glm::vec3 origin(m * glm::vec4(-h.x, h.y, 0, 1));
    const glm::vec3 ax(m * glm::vec4(1.0f / s, 0, 0, 0)), ay(m * glm::vec4(0, -1.0f / s, 0, 0));
    for (int i = first; i < world_list_->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = world_list_->VtxBuffer[i];
        world_ui_.vertices.push_back({origin + ax * v.pos.x + ay * v.pos.y, {v.uv.x, v.uv.y}, v.col});
    }
}

// ImGui's commands become runs of 32-bit indices, one per texture change.
void UiPainter::end_world_ui() {
    for (const ImDrawCmd& cmd : world_list_->CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount == 0) continue;
        const auto first = static_cast<unsigned>(world_ui_.indices.size());
        for (unsigned k = 0; k < cmd.ElemCount; ++k)
            world_ui_.indices.push_back(cmd.VtxOffset + world_list_->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)]);
        world_ui_.runs.push_back(
            {static_cast<unsigned>(reinterpret_cast<std::intptr_t>(cmd.TextureId)), first, cmd.ElemCount});
    }
}

GameObject* UiPainter::hit(World& world, glm::vec2 p, int width, int height) {
    Camera* camera = Camera::main(world);
    ui_canvases(world, canvases_);
    UiPointer pointer;
    pointer.screen = window_to_canvas(p, width, height);
    Ray ray;
    if (camera && width > 0 && height > 0) {
        // The ray from the camera that draws the view through the pixel (the camera's view has
        // the window's size; rows count up there), from the near plane on and up to the far one.
        const glm::vec2 view(camera->pixel_size());
        ray = camera->screen_point_to_ray({p.x * view.x / width, (height - p.y) * view.y / height});
        const float along = glm::dot(ray.direction, camera->game_object().forward());
        if (along > 0 && std::isfinite(ray.direction.x) && std::isfinite(ray.origin.x)) {
            pointer.ray = &ray;
            pointer.max_distance = std::max(0.0f, camera->farClipPlane - camera->nearClipPlane) / along;
            // What hides world-space UI is what the 3D pass draws into the depth buffer before it:
            // the meshes, not the colliders (ui.h, drawn_surface_distance).
            pointer.blocker = [&world](const Ray& r, float max) {
                return drawn_surface_distance(world, r, max);
            };
        }
    }
    return ui_pointer_target(ui_hit(canvases_, pointer));
}

namespace {

// Draws `text` into the quad's bounding box with the alignment, wrapping at the box width.
void draw_text(ImDrawList* list, ImFont* font, float px, const std::string& text, TextAlignment align,
               glm::vec2 lo, glm::vec2 hi, ImU32 color) {
    if (text.empty() || px < 1) return;
    const float width = hi.x - lo.x;
    const float scale = px / font->FontSize;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    // Lines: explicit breaks and word wrap.
    struct Line {
        const char* b;
        const char* e;
    };
    Line lines[64];
    int n = 0;
    for (const char* s = begin; s < end && n < 64;) {
        const char* nl = s;
        while (nl < end && *nl != '\n') ++nl;
        const char* wrap = width > 0 ? font->CalcWordWrapPositionA(scale, s, nl, width) : nl;
        if (wrap == s) wrap = nl; // a word longer than the box stays whole
        lines[n++] = {s, wrap};
        s = wrap;
        if (s < end && *s == '\n') ++s;
        while (s < end && *s == ' ') ++s;
    }
    const float line_h = px * 1.15f;
    const float total = line_h * n;
    const int row = static_cast<int>(align) / 3, col = static_cast<int>(align) % 3;
    float y = row == 0 ? lo.y : row == 1 ? (lo.y + hi.y - total) * 0.5f : hi.y - total;
    for (int i = 0; i < n; ++i) {
        const float w = font->CalcTextSizeA(px, 1e9f, 0, lines[i].b, lines[i].e).x;
        const float x = col == 0 ? lo.x : col == 1 ? (lo.x + hi.x - w) * 0.5f : hi.x - w;
        list->AddText(font, px, ImVec2(std::round(x), std::round(y + (line_h - px) * 0.5f)), color, lines[i].b,
                      lines[i].e);
        y += line_h;
    }
}

} // namespace

void UiPainter::paint(const Graphic& g, const Quad& q) {
    glm::vec2 lo = q.p[0], hi = q.p[0];
    for (const glm::vec2& p : q.p) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const GameObject& o = g.game_object();
    ImDrawList* l = list_;

    if (const auto* t = dynamic_cast<const Text*>(&g)) {
        // A text on a direct child of an input field is its placeholder: shown while it is empty.
        if (const GameObject* parent = o.parent())
            if (const auto* f = parent->get_component<InputField>(); f && !f->text.empty()) return;
        const float px = t->fontSize * q.scale;
        draw_text(l, font_for(static_cast<int>(t->fontStyle), px), px, t->text, t->alignment, lo, hi, to_u32(t->color));
        return;
    }
    if (const auto* img = dynamic_cast<const Image*>(&g)) {
        const ImU32 c = to_u32(img->color);
        // A sprite is drawn with its pixels tinted by the colour; every shape below is made of
        // triangles in the element's (u, v) square, which are also the sprite's coordinates.
        // They go in as plain vertices, without ImGui's anti-aliased fringe: two fringes along a
        // shared edge would let the background through as a hairline (the diagonal of a
        // rectangle, the spokes of a pie).
        const unsigned tex = img->sprite.empty() || !textures_ ? 0 : textures_->get(img->sprite).id;
        if (tex) l->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)));
        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
        auto tri = [&](glm::vec2 a, glm::vec2 b, glm::vec2 d) {
            l->PrimReserve(3, 3);
            for (glm::vec2 p : {a, b, d})
                l->PrimVtx(iv(at(q.p, p.x, p.y)), tex ? ImVec2(p.x, 1 - p.y) : white, c);
        };
        auto rect = [&](glm::vec2 lo_uv, glm::vec2 hi_uv) {
            tri(lo_uv, {hi_uv.x, lo_uv.y}, hi_uv);
            tri(lo_uv, hi_uv, {lo_uv.x, hi_uv.y});
        };
        paint_image(*img, g.size, tri, rect);
        if (tex) l->PopTextureID();
        return;
    }
    const auto* s = dynamic_cast<const Selectable*>(&g);
    if (!s) {
        l->AddQuadFilled(iv(q.p[0]), iv(q.p[1]), iv(q.p[2]), iv(q.p[3]), to_u32(g.color));
        return;
    }
    const bool pressed_here = pressed_ == &o && s->hovered();
    const Color body = tint(*s, pressed_here);
    if (const auto* slider = dynamic_cast<const Slider*>(s)) {
        const float span = slider->maxValue - slider->minValue;
        const float k = span != 0 ? std::clamp((slider->value - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
        const Color track(glm::vec3(body) * 0.45f, body.a);
        l->AddQuadFilled(iv(at(q.p, 0, 0.35f)), iv(at(q.p, 1, 0.35f)), iv(at(q.p, 1, 0.65f)), iv(at(q.p, 0, 0.65f)),
                         to_u32(track));
        l->AddQuadFilled(iv(at(q.p, 0, 0.35f)), iv(at(q.p, k, 0.35f)), iv(at(q.p, k, 0.65f)), iv(at(q.p, 0, 0.65f)),
                         to_u32(body));
        const float r = (hi.y - lo.y) * 0.5f;
        l->AddCircleFilled(iv(at(q.p, k, 0.5f)), r, to_u32(Color(glm::mix(glm::vec3(body), glm::vec3(1.0f), 0.6f), body.a)), 24);
    } else {
        l->AddQuadFilled(iv(q.p[0]), iv(q.p[1]), iv(q.p[2]), iv(q.p[3]), to_u32(body));
    }
    if (const auto* field = dynamic_cast<const InputField*>(s)) {
        // The field's text in the placeholder's font size and alignment, dark on the field.
        int size = 20;
        TextAlignment align = TextAlignment::MiddleLeft;
        for (const GameObject* child : o.children())
            if (const Text* t = child->get_component<Text>()) {
                size = t->fontSize;
                align = t->alignment;
                break;
            }
        const float px = size * q.scale, pad = 10 * q.scale;
        const std::string shown = field->display_text();
        const glm::vec2 tlo(lo.x + pad, lo.y), thi(hi.x - pad, hi.y);
        ImFont* font = font_for(0, px);
        const ImU32 ink = to_u32(Color(0.12f, 0.12f, 0.12f, 1));
        // One line, no wrapping, so the caret stays on it.
        const float w = font->CalcTextSizeA(px, 1e9f, 0, shown.c_str()).x;
        const int col = static_cast<int>(align) % 3;
        const float x0 = col == 0 ? tlo.x : col == 1 ? (tlo.x + thi.x - w) * 0.5f : thi.x - w;
        const float y0 = (lo.y + hi.y - px) * 0.5f;
        l->AddText(font, px, ImVec2(std::round(x0), std::round(y0)), ink, shown.c_str());
        if (field->focused() && std::fmod(time_, 1.0) < 0.5) {
            // The caret after as many shown characters as there are code points before it.
            size_t points = 0;
            for (size_t i = 0; i < field->caret() && i < field->text.size(); ++i)
                if ((static_cast<unsigned char>(field->text[i]) & 0xC0) != 0x80) ++points;
            const char* p = shown.c_str();
            for (size_t k = 0; k < points && *p; ++k) {
                ++p;
                while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
            }
            const float cx = x0 + font->CalcTextSizeA(px, 1e9f, 0, shown.c_str(), p).x + 1;
            l->AddLine(ImVec2(cx, y0), ImVec2(cx, y0 + px * 1.1f), ink, std::max(1.0f, 2 * q.scale));
        }
    }
    if (s->is_selected()) {
        // The selection highlight: a yellow frame around the selected control.
        const float t = std::max(2.0f, 3 * q.scale);
        const ImVec2 pts[4] = {iv(q.p[0]), iv(q.p[1]), iv(q.p[2]), iv(q.p[3])};
        l->AddPolyline(pts, 4, to_u32(Color(1.0f, 0.82f, 0.1f, 1)), ImDrawFlags_Closed, t);
    }
}

} // namespace cw
