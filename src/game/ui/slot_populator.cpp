/*
 * Rebuilds a set of spawned objects in one pass over the slots: it makes sure that rays can hit
 * the wall, destroys what the previous run placed, then casts the rays of each slot and puts a
 * template copy where the nearest hit was found. The cleanup has to come before the casts, because
 * a physics query sees whatever is in the world at that moment. `Holds` is the only state carried
 * from one run to the next. A slot that lacks a surface or a template is skipped without stopping
 * the run.
 */
#include "game/ui/slot_populator.h"

#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/render/rendering.h"

namespace cw {

namespace {

constexpr glm::vec4 kHitColor{0.0f, 0.0f, 1.0f, 1.0f};
constexpr glm::vec4 kMissColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kDebugLineSeconds = 10.0f;

} // namespace

void SlotPopulator::PopulateHolds() {
    World& w = world();
    if (DEBUG_MODE) log::info("Populate started");

    GameObject* wall = Wall.get();
    if (!wall) {
        log::warning("SlotPopulator on " + game_object().path() + ": no wall set");
    } else if (!wall->get_component<Collider>()) {
        // Rays must find the wall: a collider from its mesh.
        wall->add_component<MeshCollider>();
    }

    // Now, not at the end of the frame: the rays below must not meet the old holds.
    for (ObjectRef& hold : Holds)
        if (GameObject* o = hold.get()) w.destroy_immediate(o);
    Holds.clear();

    bool reported_no_templates = false;
    for (const ObjectRef& slot_ref : Slots) {
        GameObject* slot = slot_ref.get();
        if (!slot) continue;
        if (DEBUG_MODE) log::info("Find normal of " + slot->name());

        const glm::vec3 at = slot->position();
        // Infinity doubles as the "nothing hit" marker that is tested after the ray loop.
        float best_distance = std::numeric_limits<float>::infinity();
        glm::vec3 best_normal(0.0f);
        for (const glm::vec3& d : Directions) {
            // The ray runs through the slot, half its length on either side.
            const glm::vec3 origin = at - d * RaycastLength * 0.5f;
            // With a length of 1 and a slot at y = 2, the up ray runs from y = 1.5 to y = 2.5, so
            // a surface more than 0.5 away along it is not reached.
            const glm::vec3 end = origin + d * RaycastLength;
            RaycastHit hit;
            if (w.physics().raycast(origin, d, hit, RaycastLength)) {
                // Measured from the slot, not from the ray's origin: in the same example a hit at
                // y = 1.6 is 0.1 from the origin but counts as 0.4.
                const float distance = glm::distance(at, hit.point);
                if (distance < best_distance) {
                    best_distance = distance;
                    best_normal = hit.normal;
                    if (DEBUG_MODE) DebugDraw::of(w).add_line(origin, end, kHitColor, kDebugLineSeconds);
                }
            } else if (DEBUG_MODE) {
                log::warning("Can't find a surface, please increse the raycast length.");
                DebugDraw::of(w).add_line(origin, end, kMissColor, kDebugLineSeconds);
            }
        }

        if (best_distance == std::numeric_limits<float>::infinity()) {
            if (DEBUG_MODE) log::info("Surface didn't found for slot (" + slot->name() + ")");
            continue;
        }

        if (HoldPrefabs.empty()) {
            if (!reported_no_templates)
                log::warning("SlotPopulator on " + game_object().path() +
                             ": no hold templates; slots that found a surface stay empty");
            reported_no_templates = true;
            continue;
        }
        // The result indexes the list directly, so this relies on the upper bound being exclusive.
        const int index = w.random().range(0, static_cast<int>(HoldPrefabs.size()));
        GameObject* hold_template = HoldPrefabs[static_cast<size_t>(index)].get();
        if (!hold_template) {
            log::warning("SlotPopulator on " + game_object().path() + ": hold template " + std::to_string(index) +
                         " is missing; slot " + slot->name() + " stays empty");
            continue;
        }
        if (DEBUG_MODE) log::info("Create hand (" + hold_template->name() + ") on slot (" + slot->name() + ")");

        GameObject* hold = w.instantiate_for(*this, "HoldPrefabs", *hold_template);
        if (!hold) continue;
        hold->set_active(true); // templates usually wait under an inactive parent
        hold->set_position(at);
        hold->set_rotation(slot->rotation());
        // The slot's rotation is replaced right after parenting, so the final orientation comes
        // from the surface alone. glm::rotation expects unit vectors, hence the normalize.
        hold->set_parent(slot, true);
        // The rotation that turns the up axis onto the normal.
        hold->set_rotation(glm::rotation(glm::vec3(0.0f, 1.0f, 0.0f), glm::normalize(best_normal)));
        Holds.push_back(hold);

        if (!HoldColorVariations.empty()) {
            // The range starts at -1 to include "keep the template's own material": three
            // variations give the four outcomes -1, 0, 1 and 2.
            const int pick = w.random().range(-1, static_cast<int>(HoldColorVariations.size()));
            if (pick >= 0) {
                MeshRenderer* renderer = hold->get_component_in_children<MeshRenderer>(true);
                if (!renderer)
                    log::warning("SlotPopulator: hold " + hold->name() + " has no mesh renderer for its material");
                else
                    renderer->set_shared_material(HoldColorVariations[static_cast<size_t>(pick)].get());
            }
        }
    }
}

} // namespace cw
