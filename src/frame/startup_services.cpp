/*
 * Shows a notice image for a fixed time, moves an object to its start position after a delay,
 * appends start times to a text log, and keeps analytics switched off. The notice and the position
 * each start a routine from on_start that waits before its last step. The log's path and line come
 * from free functions that need no World, while the component remembers the file and whether a
 * failure has already been reported.
 */
#include "frame/startup_services.h"

#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/analytics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace cw {

// Gesundheitshinweise ----------------------------------------------------------------------------

void Gesundheitshinweise::on_start() {
    if (!Hinweis) {
        log::error("Hinweis-Objekt auf " + game_object().path() + " ist nicht zugewiesen.");
        return;
    }
    // Replaces whatever the scene stored in hinweisImage, so the image that is toggled is the one
    // on Hinweis.
    hinweisImage = Hinweis->get_component<Image>();
    if (!hinweisImage) {
        log::error("Das Hinweis-Objekt " + Hinweis->path() + " hat keine Image-Komponente.");
        return;
    }
    start_routine(ShowAndHideHinweis());
}

// The handle is resolved again after the wait instead of keeping the pointer across it, so an
// image destroyed in the meantime is skipped. Only the Image component is toggled; its object
// stays active.
Routine Gesundheitshinweise::ShowAndHideHinweis() {
    if (Image* image = hinweisImage.get()) image->set_enabled(true);
    co_await wait_seconds(kShowSeconds);
    if (Image* image = hinweisImage.get()) image->set_enabled(false);
}

// StartPosition ----------------------------------------------------------------------------------

void StartPosition::on_start() { start_routine(SetStartPosition()); }

// The position is set once, after the delay, and overrides any movement made until then.
Routine StartPosition::SetStartPosition() {
    co_await wait_seconds(kDelaySeconds);
    game_object().set_position(desiredPosition);
}

// The time log -----------------------------------------------------------------------------------

std::string time_log_line(std::string_view scene, int hour, int minute, int second) {
    // Numbers are not zero-padded: scene "Mall" at 09:05:03 gives "Mall;Startzeit: 9:5:3" and a
    // line feed.
    return fmt::format("{};Startzeit: {}:{}:{}\n", scene, hour, minute, second);
}

std::filesystem::path time_log_folder(const std::filesystem::path& streaming_assets) {
    return streaming_assets / "Time_Logs";
}

std::filesystem::path time_log_file(const std::filesystem::path& streaming_assets) {
    return time_log_folder(streaming_assets) / "Time.txt";
}

bool append_text(const std::filesystem::path& file, std::string_view text) {
    // Append mode opens at the end and creates a missing file; it never truncates. Binary keeps
    // the line feeds as they are.
    std::ofstream out(file, std::ios::out | std::ios::app | std::ios::binary);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered bytes may reach the disk only on closing, so the stream is closed before its state
    // is checked; a full disk can show up just here.
    out.close();
    return !out.fail();
}

void WriteTimeToCsv::on_start() {
    const std::filesystem::path& root = world().settings().streaming_assets();
    file_ = time_log_file(root);
    const std::filesystem::path folder = time_log_folder(root);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error_code overloads report through ec instead of throwing. A folder that already exists
    // leaves ec clear and passes.
    if (ec || !std::filesystem::is_directory(folder, ec)) report_failure("Der Ordner", folder);
}

void WriteTimeToCsv::on_update() {
    if (world().input().key(Key::t)) TextdateiErstellen();
}

void WriteTimeToCsv::TextdateiErstellen() {
    if (file_.empty()) file_ = time_log_file(world().settings().streaming_assets()); // called before the first frame
    const LocalDateTime now = world().clock().local_now();
    const std::string line = time_log_line(world().scenes().active_scene(), now.hour, now.minute, now.second);
    // A success re-arms the report: fail, fail, success, fail logs two errors, not three. The
    // folder check in on_start shares the flag, so after a failure there the first failed write
    // stays silent.
    if (append_text(file_, line))
        failure_reported_ = false;
    else
        report_failure("Die Datei", file_);
}

void WriteTimeToCsv::report_failure(const char* what, const std::filesystem::path& path) {
    if (failure_reported_) return;
    failure_reported_ = true;
    log::error(std::string("Zeitprotokoll: ") + what + " " + path.string() + " kann nicht geschrieben werden.");
}

// DisableAnalytics -------------------------------------------------------------------------------

void disable_analytics(World& world) {
    Analytics& analytics = world.service<Analytics>();
    analytics.set_enabled(false);
    analytics.set_device_stats_enabled(false);
    analytics.set_initialize_on_startup(false);
    analytics.set_limit_user_tracking(false);
    world.service<PerformanceReporting>().set_enabled(false);
}

void DisableAnalytics::DisableAnyliticsAtRuntime() { disable_analytics(world()); }

// Repeated on each update, so analytics switched on elsewhere are turned off again by the next
// one.
void DisableAnalytics::on_update() { DisableAnyliticsAtRuntime(); }

} // namespace cw
