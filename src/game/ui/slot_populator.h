// A climbing wall's hand holds: `PopulateHolds` finds, for every slot marker, the nearest wall
// surface with three short rays through the slot (world up, right, forward) and places a copy of a
// randomly chosen hold template there, its up axis along the surface normal, optionally with a
// randomly chosen material. A new run first removes the holds of the previous run.
//
// Expects in the scene: the wall (a collider, or a mesh renderer to make a mesh collider from),
// slot markers within half of `RaycastLength` of its surface, and hold templates (usually kept
// under an inactive parent) that carry no colliders of their own, so that placed holds do not
// stand in the rays of later slots, and a mesh renderer when `HoldColorVariations` is set.
// Started from a UI button's click ("SlotPopulator.PopulateHolds") or the runner's `call`.
#pragma once

#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Material;

class SlotPopulator : public Component {
public:
    ObjectRef Wall;
    std::vector<ObjectRef> Slots;
    std::vector<ObjectRef> HoldPrefabs;
    std::vector<Handle<Material>> HoldColorVariations;
    float RaycastLength = 1.0f; // metres
    bool DEBUG_MODE = false;
    // The holds placed by the last run, removed by the next.
    std::vector<ObjectRef> Holds;
    // Tried in this order; the first of equally near hits wins.
    static constexpr std::array<glm::vec3, 3> Directions{glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)};

    void PopulateHolds();
};

} // namespace cw
