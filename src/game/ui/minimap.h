// The mall minimap: a marker on a flat map that follows the player, and two keys that switch
// between the small and the large map.
#pragma once

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

// The marker's place on the map for a player at `local` (in the reference object's local
// coordinates), a mapped area of world extent `extent` and a map of extent `map_end` (x across,
// y up). The world's depth axis becomes the map's vertical axis; height plays no part. False when
// the area has no width or no depth (extent.x or extent.z is 0): then nothing is computed.
bool minimap_marker(const glm::vec3& local, const glm::vec3& extent, const glm::vec3& map_end,
                    glm::vec3& normalized, glm::vec3& mapped);

// Sits on the player's object. Every frame moves `playerInMap` to the player's place on the map:
// `map3dParent` (unrotated, unscaled) is the mall's origin corner and `map3dEnd` the opposite
// corner; `map2dEnd` marks the opposite corner on the map and shares its parent, whose origin is
// the map's origin corner, with `playerInMap`. The marker is not clamped to the map.
class MIniMapMall : public Component {
public:
    ObjectRef map3dParent;
    ObjectRef map3dEnd;
    ObjectRef map2dEnd;
    ObjectRef playerInMap;
    glm::vec3 normalized{0.0f}; // the last map fractions (x, depth, depth)
    glm::vec3 mapped{0.0f};     // the last marker position

protected:
    void on_update() override;

private:
    bool reported_flat_ = false; // a flat mapped area is reported once
};

// Desktop keys: while "n" is held the small map shows and the large one hides; otherwise, while
// "b" is held, the other way round.
class changeMinimapSize : public Component {
public:
    ObjectRef minimapSmall;
    ObjectRef minimalBig;

protected:
    void on_update() override;
};

} // namespace cw
