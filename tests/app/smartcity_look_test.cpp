// The future district as the same block as today's, re-planned: its houses stand where today's
// do, nothing a player meets or walks to stands inside one, and in the window under Xvfb the
// superblock shows what makes it one: trees in green crowns over the plaza, the solar measure's
// panels dark blue on the roofs, and paving under the player's feet where the street was. Pixels
// are probed where the camera model of the same run played in process puts known points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/window_run.h"
#include "core/world.h"
#include "engine/geometry/model_store.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "game/props/motion.h"
#include "packages/crowd/crowd.h"

namespace cw {
namespace {

using namespace testing_support;

// The world box (x and z) a house's collider covers.
struct Footprint {
    float x0, z0, x1, z1;
    bool holds(glm::vec3 p, float margin) const {
        return p.x > x0 - margin && p.x < x1 + margin && p.z > z0 - margin && p.z < z1 + margin;
    }
};

Footprint footprint(const GameObject& house) {
    const BoxCollider* box = house.get_component<BoxCollider>();
    if (!box) return {0, 0, 0, 0};
    Footprint f{1e9f, 1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 corner =
            box->center + glm::vec3(k & 1 ? 0.5f : -0.5f, 0, k & 2 ? 0.5f : -0.5f) * box->size;
        const glm::vec3 p = house.transform_point(corner);
        f.x0 = std::min(f.x0, p.x), f.z0 = std::min(f.z0, p.z);
        f.x1 = std::max(f.x1, p.x), f.z1 = std::max(f.z1, p.z);
    }
    return f;
}

std::vector<Footprint> houses(World& world, const std::string& parent) {
    std::vector<Footprint> out;
    for (int n = 1; n <= 4; ++n) {
        const GameObject* h = world.find_path(parent + "/Haus " + std::to_string(n));
        EXPECT_TRUE(h) << parent << "/Haus " << n;
        if (h) out.push_back(footprint(*h));
    }
    return out;
}

// The same block: each house of the future district stands on today's house's footprint.
TEST(SmartCityLayout, TheHousesStandOnTodaysFootprints) {
    std::unique_ptr<World> today = play_headless({.scene = "IstZustand", .script = "frames 1\n"});
    std::unique_ptr<World> future = play_headless({.scene = "SmartCity", .script = "frames 1\n"});
    ASSERT_TRUE(today && future);
    const std::vector<Footprint> a = houses(*today, "/Haeuser"), b = houses(*future, "/Massnahmen/Haeuser");
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("Haus " + std::to_string(i + 1));
        EXPECT_GT(a[i].x1 - a[i].x0, 20) << "today's house has no collider of its size";
        EXPECT_NEAR(b[i].x0, a[i].x0, 0.05f);
        EXPECT_NEAR(b[i].x1, a[i].x1, 0.05f);
        EXPECT_NEAR(b[i].z0, a[i].z0, 0.05f);
        EXPECT_NEAR(b[i].z1, a[i].z1, 0.05f);
    }
}

// What the player starts at, talks to, walks up to or teleports onto stands in the open, and the
// tram's whole swing stays clear of the houses. The XR rig is read once it has been put at its
// start (a second after the scene starts).
TEST(SmartCityLayout, NothingThePlayerMeetsStandsInsideAHouse) {
    std::unique_ptr<World> world = play_headless({.scene = "SmartCity", .script = "wait 1.5\n"});
    ASSERT_TRUE(world);
    const std::vector<Footprint> blocks = houses(*world, "/Massnahmen/Haeuser");
    const struct {
        const char* path;
        float radius; // how far its body reaches round its position
    } things[] = {
        {"/Desktop Spieler", 0.35f},
        {"/XR Origin", 0.5f},
        {"/Stadtplanerin", 0.4f},
        {"/Fragen-Figur", 0.4f},
        {"/Stadtleben/Stadtplaner", 0.5f},
        {"/Stadtleben/Radio", 0.2f},
        {"/Paketlogistik/Paketstation", 0.6f},
        {"/Paketlogistik/Lastenrad 1", 0.5f},
        {"/Paketlogistik/Lastenrad 2", 0.5f},
        {"/Teleportflaechen/Kreuzung", 0},
        {"/Teleportflaechen/Superblock Platz", 0},
        {"/Teleportflaechen/Gehweg Nord", 0},
        {"/Teleportflaechen/Gehweg Sued", 0},
    };
    for (const auto& t : things) {
        const GameObject* o = world->find_path(t.path);
        ASSERT_TRUE(o) << t.path;
        for (const Footprint& f : blocks)
            EXPECT_FALSE(f.holds(o->position(), t.radius))
                << t.path << " at " << o->position().x << ", " << o->position().z << " is inside a house";
    }
    // The walkways' teleport areas lie on the pavements: their middle line is clear of the houses.
    for (const char* path : {"/Teleportflaechen/Gehweg Nord", "/Teleportflaechen/Gehweg Sued"}) {
        const GameObject* area = world->find_path(path);
        ASSERT_TRUE(area);
        for (float x = 425; x <= 515; x += 5) {
            const glm::vec3 p(x, 0, area->position().z);
            for (const Footprint& f : blocks) EXPECT_FALSE(f.holds(p, 0)) << path << " runs into a house at x " << x;
        }
    }
    const GameObject* tram = world->find_path("/Stadtleben/Tram");
    ASSERT_TRUE(tram);
    const auto* swing = tram->get_component<SineMovement>();
    ASSERT_TRUE(swing);
    const glm::vec3 half = tram->local_scale() * 0.5f;
    for (float s = -1; s <= 1; s += 0.05f) {
        const glm::vec3 c(swing->nullPosition.x + swing->amplitude * s, 0, tram->position().z);
        for (const Footprint& f : blocks)
            EXPECT_FALSE(c.x + half.x > f.x0 && c.x - half.x < f.x1 && c.z + half.z > f.z0 && c.z - half.z < f.z1)
                << "the tram runs through a house at x " << c.x;
    }
}

// The name of the street model's topmost surface over the world point (x, z), empty where none is.
std::string surface_at(const Model& streets, glm::vec3 origin, float x, float z) {
    const MeshLevel& level = streets.mesh.levels.at(0);
    const glm::vec2 p(x - origin.x, z - origin.z);
    float top = -1e9f;
    std::string name;
    for (const MeshPart& part : level.parts) {
        for (std::uint32_t i = part.first_index; i + 2 < part.first_index + part.index_count; i += 3) {
            const glm::vec3 a = streets.mesh.vertices[level.indices[i]].position;
            const glm::vec3 b = streets.mesh.vertices[level.indices[i + 1]].position;
            const glm::vec3 c = streets.mesh.vertices[level.indices[i + 2]].position;
            // Only surfaces facing up carry anything, not the sides of kerbs. Seen from above
            // (x and z), an upward triangle turns clockwise: its doubled area is negative.
            const auto cross2 = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
            const glm::vec2 a2(a.x, a.z), b2(b.x, b.z), c2(c.x, c.z);
            const float area = cross2(b2 - a2, c2 - a2);
            if (glm::cross(b - a, c - a).y <= 1e-6f || area == 0) continue;
            const float u = cross2(b2 - p, c2 - p) / area; // a's weight
            const float v = cross2(c2 - p, a2 - p) / area; // b's weight
            if (u < 0 || v < 0 || u + v > 1) continue;
            const float y = u * a.y + v * b.y + (1 - u - v) * c.y;
            if (y > top) top = y, name = streets.materials.at(part.material).name;
        }
    }
    return name;
}

// The crowd's cars drive on the calmed lanes or across the plaza, its bicycles on the cycle lanes,
// lanes or plaza, and its pedestrians on paving, the plaza or across a lane: none runs through a
// bed, over a kerb or across a lawn. Every metre of every path is looked up in the street model.
TEST(SmartCityLayout, TheCrowdMovesOverTheSurfacesMadeForIt) {
    std::unique_ptr<World> world = play_headless({.scene = "SmartCity", .script = "frames 1\n"});
    ASSERT_TRUE(world);
    const GameObject* place = world->find_path("/Kulisse/Strassenraum");
    ASSERT_TRUE(place);
    const auto* renderer = place->get_component<MeshRenderer>();
    ASSERT_TRUE(renderer);
    const std::shared_ptr<const Model> streets = renderer->mesh.loaded;
    ASSERT_TRUE(streets) << renderer->mesh.model << " is not loaded";
    const std::vector<std::string> lanes{"Asphalt", "Platzpflaster", "Platzring", "Markierung"};
    const std::vector<std::string> cycling{"Asphalt", "Radweg", "Platzpflaster", "Platzring", "Markierung"};
    const std::vector<std::string> walking{"Pflaster", "Platzpflaster", "Platzring", "Asphalt", "Radweg",
                                           "Markierung"};
    const struct {
        const char* path;
        const std::vector<std::string>& surfaces;
    } paths[] = {
        {"/Kreuzung/Fahrbahn Hauptstrasse", lanes}, {"/Kreuzung/Fahrbahn Seitenstrasse", lanes},
        {"/Kreuzung/Radweg Seitenstrasse", cycling}, {"/Kreuzung/Fussweg links", walking},
        {"/Kreuzung/Fussweg rechts", walking},       {"/Kreuzung/Fussweg Ampel", walking},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        const GameObject* o = world->find_path(path.path);
        const CrowdPath* crowd = o ? o->get_component<CrowdPath>() : nullptr;
        ASSERT_TRUE(crowd);
        const std::vector<glm::vec3>& pts = crowd->points;
        ASSERT_GE(pts.size(), 2u);
        const size_t legs = crowd->loop ? pts.size() : pts.size() - 1;
        int wrong = 0;
        for (size_t k = 0; k < legs && wrong < 5; ++k) {
            const glm::vec3 a = pts[k], b = pts[(k + 1) % pts.size()];
            const int steps = std::max(1, int(glm::length(b - a)));
            for (int i = 0; i <= steps && wrong < 5; ++i) {
                const glm::vec3 q = a + (b - a) * (float(i) / float(steps));
                const std::string s = surface_at(*streets, place->position(), q.x, q.z);
                if (std::find(path.surfaces.begin(), path.surfaces.end(), s) != path.surfaces.end()) continue;
                ++wrong;
                ADD_FAILURE() << "at " << q.x << ", " << q.z << " the path runs over \"" << s << "\"";
            }
        }
    }
}

// The desktop player's view from a script, the HUD set aside so the world shows everywhere.
const char* kNoHud = "deactivate \"/Massnahmen Anzeige\"\ndeactivate /Canvas\n";
const char* kCapture = "mouse down left\nframes 1\nmouse up left\nframes 1\n";

bool greenish(glm::vec3 c) { return c.g > c.r + 8 && c.g > c.b + 8; }

// Standing on the plaza's south side looking north along the side street: where the camera model
// puts the crowns of the trees round the plaza and along the green street, the picture is green.
TEST(DesktopWindow, SmartCityTreesShowGreenCrownsOverThePlaza) {
    const std::string script = std::string("wait 1\n") + kNoHud + "place \"/Desktop Spieler\" 470 0 229\n" +
                               kCapture + "mouse move 0 60\nframes 3\n";
    ScratchFolder folder("smartcity-trees");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "SmartCity", .script = script}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "SmartCity", .script = script}));
    // The trees in the plaza's north-east bed and the side street's beds (not the first on the
    // west, which the wind turbine's mast hides from here): a crown's middle is about 5 m up (the
    // district's tree is 7.5 m high, its trunk bare to about 3.5 m).
    const glm::vec3 crowns[] = {{478, 5.2f, 246.5f}, {475.9f, 5.2f, 268}, {464.1f, 5.2f, 270}, {475.9f, 5.2f, 281},
                                {464.1f, 5.2f, 282}};
    int green = 0, seen = 0;
    for (const glm::vec3& c : crowns) {
        if (!model.in_front(c)) continue;
        const glm::ivec2 p = model.pixel(c);
        if (p.x < 4 || p.y < 4 || p.x >= 1276 || p.y >= 716) continue;
        ++seen;
        const glm::vec3 colour = probe(shot.image, p, 3);
        green += greenish(colour);
        EXPECT_TRUE(greenish(colour)) << "no green crown at " << p.x << "," << p.y << ": " << describe(colour);
    }
    EXPECT_GE(seen, 4) << "the trees are out of the view";
    EXPECT_GE(green, 4);
}

bool dark_blue(glm::vec3 c) { return c.b > c.r + 12 && c.b >= c.g && luminance(c) < 130; }

// Seen from above the south of the block, the solar measure placed in full (key 4) puts dark blue
// panels on the roofs of the northern houses, which face south; without it the same spots show
// the roof.
TEST(DesktopWindow, SmartCitySolarPanelsReadDarkBlueOnTheRoofs) {
    // High over the houses in the south, looking north and down onto the roofs.
    const std::string view = std::string("place \"/Desktop Spieler\" 470 34 205\n") + kCapture +
                             "mouse move 0 -150\nframes 2\n";
    const std::string with = std::string("wait 1\n") + kNoHud + "key down 4\nframes 1\nkey up 4\nframes 1\n" + view;
    const std::string without = std::string("wait 1\n") + kNoHud + view;
    ScratchFolder folder("smartcity-solar");
    WindowShot placed, bare;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "SmartCity", .script = with}, placed));
    ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "SmartCity", .script = without}, bare));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "SmartCity", .script = with}));
    ASSERT_TRUE(model.object("/Massnahmen/Solar/SolarVoll").active_in_hierarchy()) << "key 4 places no solar";
    // The middle of each northern house's panel field on its south side (houses 1 and 2 face the
    // main street; their panels lie over the front half of the roof).
    const glm::vec3 fields[] = {{434, 14.1f, 255.5f}, {446, 14.1f, 255.5f}, {494, 15.8f, 262}, {506, 15.8f, 262}};
    int blue = 0, bare_blue = 0;
    for (const glm::vec3& f : fields) {
        ASSERT_TRUE(model.in_front(f));
        const glm::ivec2 p = model.pixel(f);
        ASSERT_TRUE(p.x >= 4 && p.y >= 4 && p.x < 1276 && p.y < 716) << p.x << "," << p.y;
        const glm::vec3 on = probe(placed.image, p, 2), off = probe(bare.image, p, 2);
        blue += dark_blue(on);
        bare_blue += dark_blue(off);
        EXPECT_TRUE(dark_blue(on)) << "no panel at " << p.x << "," << p.y << ": " << describe(on);
    }
    EXPECT_GE(blue, 3);
    EXPECT_LE(bare_blue, 1) << "the roofs read as panels without the measure";
}

// Paving is neither the lawn's green nor the sky's blue: grey stone of moderate brightness (in the
// sky's light it may lean a little to blue, far less than the sky).
bool paving(glm::vec3 c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return c.g <= std::max(c.r, c.b) + 6 && hi - lo < 45 && luminance(c) > 45 && luminance(c) < 235;
}

// From the start place and from the plaza, the points of the pavement, the plaza and the calmed
// lane ahead show paving where the camera model puts them, not the sky and not bare ground.
TEST(DesktopWindow, SmartCityStreetViewShowsPavingBelowTheHorizon) {
    const struct {
        const char* name;
        const char* place; // "x y z" for the desktop player, or empty for its start
        const char* turn;  // mouse pixels to the right (0.2 degrees each)
        std::array<glm::vec3, 3> ground;
    } views[] = {
        // At the start on the south pavement looking north: the pavement ahead, west and east.
        {"Start", "", "0", {{{448, 0.04f, 232.2f}, {446, 0.04f, 232.2f}, {450, 0.04f, 232}}}},
        // On the north pavement looking east, between the house front and the bed.
        {"Gehweg", "440 0 247", "450", {{{443.5f, 0.04f, 247.8f}, {444, 0.04f, 246}, {443, 0.04f, 248.5f}}}},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        std::string script = std::string("wait 1\n") + kNoHud;
        if (*v.place) script += std::string("place \"/Desktop Spieler\" ") + v.place + "\n";
        script += std::string(kCapture) + "mouse move " + v.turn + " 0\nframes 3\n";
        ScratchFolder folder(std::string("smartcity-paving-") + v.name);
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "SmartCity", .script = script}, shot));
        HeadlessView model;
        ASSERT_NO_FATAL_FAILURE(model.load({.scene = "SmartCity", .script = script}));
        for (const glm::vec3& g : v.ground) {
            ASSERT_TRUE(model.in_front(g));
            const glm::ivec2 p = model.pixel(g);
            ASSERT_TRUE(p.x >= 4 && p.y >= 360 && p.x < 1276 && p.y < 716) << "not below the horizon: " << p.x
                                                                            << "," << p.y;
            const glm::vec3 c = probe(shot.image, p, 2);
            EXPECT_TRUE(paving(c)) << "no paving at " << p.x << "," << p.y << ": " << describe(c);
        }
    }
}

} // namespace
} // namespace cw
