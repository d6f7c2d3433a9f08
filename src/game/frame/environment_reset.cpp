#include "game/frame/environment_reset.h"

#include "core/world.h"
#include "scene/scene_manager.h"

namespace cw {

// The chord calls this after each press.
void EnvironmentResetBase::CheckForReset() {
    if (chord_.all_held()) world().scenes().load(scene_);
}

} // namespace cw
