/*
 * Converts the player's position into a fraction of the mapped area and scales that to the flat
 * map, and switches between two map objects by key. The conversion is a free function without
 * access to the scene; the component gathers the positions for it and applies the result.
 */
#include "game/ui/minimap.h"

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"

namespace cw {

namespace {

void set_active(const ObjectRef& ref, bool active) {
    // Skips an empty reference, and acts only on a change, so holding a key does not activate the
    // object again every frame.
    if (GameObject* o = ref.get(); o && o->active_self() != active) o->set_active(active);
}

} // namespace

bool minimap_marker(const glm::vec3& local, const glm::vec3& extent, const glm::vec3& map_end,
                    glm::vec3& normalized, glm::vec3& mapped) {
    // Guards the divisions below; both outputs keep their earlier values.
    if (extent.x == 0.0f || extent.z == 0.0f) return false;
    const float nx = local.x / extent.x;
    const float nz = local.z / extent.z;
    normalized = glm::vec3(nx, nz, nz);
    // With local (25, 0, 40), extent (100, 0, 80) and map_end (200, 100, 0), the fractions are
    // 0.25 and 0.5 and the marker lands at (50, 50, 0).
    mapped = glm::vec3(nx * map_end.x, nz * map_end.y, 0.0f);
    return true;
}

void MIniMapMall::on_update() {
    GameObject* origin = map3dParent.get();
    GameObject* far_corner = map3dEnd.get();
    GameObject* map_end = map2dEnd.get();
    GameObject* marker = playerInMap.get();
    if (!origin || !far_corner || !map_end || !marker) return;
    // Local to the reference object, while the extent is a world difference: exact for a reference
    // object that is neither rotated nor scaled.
    const glm::vec3 p = origin->inverse_transform_point(game_object().position());
    // The difference keeps its sign, so an area that runs towards negative x or z still gives
    // positive fractions inside it.
    const glm::vec3 d = far_corner->position() - origin->position();
    if (!minimap_marker(p, d, map_end->local_position(), normalized, mapped)) {
        if (!reported_flat_) {
            log::warning("MIniMapMall on " + game_object().path() +
                         ": the map corners must differ in x and z; the marker stays where it is");
            reported_flat_ = true;
        }
        return;
    }
    marker->set_local_position(mapped);
}

void changeMinimapSize::on_update() {
    const Input& input = world().input();
    if (input.key(Key::n)) {
        set_active(minimapSmall, true);
        set_active(minimalBig, false);
    } else if (input.key(Key::b)) {
        set_active(minimapSmall, false);
        set_active(minimalBig, true);
    }
}

} // namespace cw
