#include "game/frame/loading_screens.h"

#include "core/log.h"
#include "core/world.h"
#include "game/shared/scene_names.h"

namespace cw {

void LoadingScreenBase::on_start() { start_routine(LoadAsyncOperation()); }

Routine LoadingScreenBase::LoadAsyncOperation() {
    // Scene activation stays at its default: the new scene takes over as soon as it has loaded.
    gameLevel = begin_load();
    if (!gameLevel) co_return;
    if (!_progressBar)
        log::warning(type_name() + " on " + game_object().path() + " has no _progressBar; the load goes on");
    co_await follow_load_progress(gameLevel, _progressBar);
}

std::shared_ptr<AsyncLoad> LoadingScreen::begin_load() { return world().scenes().load_async(scene_names::kDistrictToday); }
std::shared_ptr<AsyncLoad> LoadingScreenSC::begin_load() { return world().scenes().load_async(scene_names::kDistrictTomorrow); }
std::shared_ptr<AsyncLoad> LoadingScreenIS::begin_load() { return world().scenes().load_async(1); }

} // namespace cw
