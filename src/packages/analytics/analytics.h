// Stand-ins for the platform's usage-analytics and performance-reporting services: their switches
// and the usage records they collect while switched on. Nothing leaves the machine; the records
// stay in memory (bounded) so that a run can see what would have been reported.
//
//   world.service<Analytics>().set_enabled(false);
//   world.service<PerformanceReporting>().set_enabled(false);
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "core/event.h"
#include "core/world.h"

namespace cw {

class World;

// Usage analytics. On by default, as the platform ships it. Once initialised (at creation when
// `initialize_on_startup` holds, else at the first record while enabled) it records one event per
// scene load, and with device statistics on a device record at initialisation.
class Analytics : public WorldService {
public:
    static constexpr std::size_t kMaxEvents = 256; // the oldest records go first

    explicit Analytics(World& world);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on) { enabled_ = on; }
    bool device_stats_enabled() const { return device_stats_; }
    void set_device_stats_enabled(bool on) { device_stats_ = on; }
    bool initialize_on_startup() const { return initialize_on_startup_; }
    void set_initialize_on_startup(bool on) { initialize_on_startup_ = on; }
    bool limit_user_tracking() const { return limit_user_tracking_; }
    void set_limit_user_tracking(bool on) { limit_user_tracking_ = on; }
    bool initialized() const { return initialized_; }

    // Records a usage event ("sceneLoaded:IstZustand") when enabled; ignored when off. With user
    // tracking limited, events carry no user identity.
    void record(std::string_view event);
    const std::deque<std::string>& events() const { return events_; }

private:
    void initialize();
    void push(std::string event);

    World& world_;
    ListenerId scene_listener_ = 0;
    bool enabled_ = true;
    bool device_stats_ = true;
    bool initialize_on_startup_ = true;
    bool limit_user_tracking_ = false;
    bool initialized_ = false;
    std::deque<std::string> events_;
};

// Performance reporting: collects error and performance reports while enabled; on by default.
class PerformanceReporting : public WorldService {
public:
    static constexpr std::size_t kMaxReports = 256;

    explicit PerformanceReporting(World& world);

    bool enabled() const { return enabled_; }
    void set_enabled(bool on) { enabled_ = on; }

    // Keeps the report when enabled; ignored when off.
    void report(std::string_view text);
    const std::deque<std::string>& reports() const { return reports_; }

private:
    bool enabled_ = true;
    std::deque<std::string> reports_;
};

} // namespace cw
