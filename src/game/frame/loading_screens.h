// Loading screens: on its first frame a loading scene starts the background load of a city scene
// and shows the load's progress on a filled image until the city scene takes over. Expects
// `_progressBar`: an Image whose fill shows the progress (its look is authored).
#pragma once

#include <memory>

#include "core/component.h"
#include "core/routine.h"
#include "engine/ui/ui.h"
#include "scene/scene_manager.h"

namespace cw {

// The bar loop of one background load, for any `load` with `load->progress()` (0..1). While the
// progress reads below 1 the bar shows it raw (no scaling, no smoothing), set once a frame at the
// end of the frame; once it reads 1 or more there is one more end-of-frame wait, and the bar is
// left as it is. A missing bar skips the fill and the loop still runs.
template <class LoadPtr>
Routine follow_load_progress(LoadPtr load, Handle<Image> bar) {
    for (float progress = load->progress(); progress < 1.0f; progress = load->progress()) {
        if (Image* image = bar.get()) image->set_fill_amount(progress);
        co_await wait_end_of_frame();
    }
    co_await wait_end_of_frame();
}

// What the three loading screens share; they differ only in the scene they load.
class LoadingScreenBase : public Component {
public:
    Handle<Image> _progressBar;

    // Starts the load and follows it on the bar. When the load cannot be started (the target is
    // not in the build) the scene manager has logged why; there is nothing to follow, so the
    // routine ends there and the bar keeps its authored fill. When the target's file cannot be
    // read, the load ends as failed with the scene manager's one error line: the loading scene
    // stays, as the current scene does for every failed load, and its bar keeps the last value.
    Routine LoadAsyncOperation();

    // The running load, empty before the first frame or when it could not be started.
    const std::shared_ptr<AsyncLoad>& game_level() const { return gameLevel; }

protected:
    void on_start() override;
    virtual std::shared_ptr<AsyncLoad> begin_load() = 0;

private:
    std::shared_ptr<AsyncLoad> gameLevel;
};

// In "LoadingScene": loads "IstZustand".
class LoadingScreen : public LoadingScreenBase {
protected:
    std::shared_ptr<AsyncLoad> begin_load() override;
};

// In "LoadingSceneSC": loads "SmartCity".
class LoadingScreenSC : public LoadingScreenBase {
protected:
    std::shared_ptr<AsyncLoad> begin_load() override;
};

// Loads the scene at build index 1, whichever that is in the build order.
class LoadingScreenIS : public LoadingScreenBase {
protected:
    std::shared_ptr<AsyncLoad> begin_load() override;
};

} // namespace cw
