/*
 * Keeps usage events and performance reports in bounded queues in memory. Scene loads arrive
 * through a listener that is removed in the destructor, because its lambda holds `this`.
 */
#include "packages/analytics/analytics.h"

#include "core/world.h"
#include "scene/scene_manager.h"

namespace cw {

Analytics::Analytics(World& world) : world_(world) {
    scene_listener_ = world_.scenes().scene_loaded.add(
        [this](const std::string& scene) { record("sceneLoaded:" + scene); }, this);
    // Runs before any event can be recorded, so the device record comes first in the queue.
    if (initialize_on_startup_ && enabled_) initialize();
}

Analytics::~Analytics() { world_.scenes().scene_loaded.remove(scene_listener_); }

void Analytics::initialize() {
    initialized_ = true;
    if (device_stats_) push("device:headless");
}

void Analytics::record(std::string_view event) {
    if (!enabled_) return;
    if (!initialized_) initialize();
    std::string e(event);
    if (!limit_user_tracking_) e += ";user:local";
    push(std::move(e));
}

void Analytics::push(std::string event) {
    // Dropping before adding keeps the bound: event 257 pushes out event 1.
    if (events_.size() == kMaxEvents) events_.pop_front();
    events_.push_back(std::move(event));
}

PerformanceReporting::PerformanceReporting(World&) {}

void PerformanceReporting::report(std::string_view text) {
    if (!enabled_) return;
    if (reports_.size() == kMaxReports) reports_.pop_front();
    reports_.emplace_back(text);
}

} // namespace cw
