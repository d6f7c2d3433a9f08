// A collision event as the components see it: who hit this object. The physics backend fills
// it in when two non-trigger colliders touch.
#pragma once

#include "platform/game_object.h"

namespace cw {

struct Collision {
    ObjectRef other; // the other collider's object
};

} // namespace cw
