#include "game/frame/startup_services.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/log.h"
#include "core/settings.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "packages/analytics/analytics.h"
#include "scene/scene_manager.h"

namespace cw {

// Gesundheitshinweise ----------------------------------------------------------------------------

void Gesundheitshinweise::on_start() {
    if (!Hinweis) {
        log::error("Hinweis-Objekt auf " + game_object().path() + " ist nicht zugewiesen.");
        return;
    }
    hinweisImage = Hinweis->get_component<Image>();
    if (!hinweisImage) {
        log::error("Das Hinweis-Objekt " + Hinweis->path() + " hat keine Image-Komponente.");
        return;
    }
    start_routine(ShowAndHideHinweis());
}

Routine Gesundheitshinweise::ShowAndHideHinweis() {
    if (Image* image = hinweisImage.get()) image->set_enabled(true);
    co_await wait_seconds(kShowSeconds);
    if (Image* image = hinweisImage.get()) image->set_enabled(false);
}

// StartPosition ----------------------------------------------------------------------------------

void StartPosition::on_start() { start_routine(SetStartPosition()); }

Routine StartPosition::SetStartPosition() {
    co_await wait_seconds(kDelaySeconds);
    game_object().set_position(desiredPosition);
}

// The time log -----------------------------------------------------------------------------------

std::string time_log_line(std::string_view scene, int hour, int minute, int second) {
    return fmt::format("{};Startzeit: {}:{}:{}\n", scene, hour, minute, second);
}

std::filesystem::path time_log_folder(const std::filesystem::path& streaming_assets) {
    return streaming_assets / "Time_Logs";
}

std::filesystem::path time_log_file(const std::filesystem::path& streaming_assets) {
    return time_log_folder(streaming_assets) / "Time.txt";
}

std::string write_error_text(int error) {
    switch (error) {
    case ENOSPC: return "der Datenträger ist voll (ENOSPC)";
    case EDQUOT: return "das Speicherkontingent ist erschöpft (EDQUOT)";
    case EFBIG: return "die Datei hat die erlaubte Größe erreicht (EFBIG)";
    case EACCES:
    case EPERM: return "keine Schreibberechtigung (" + std::string(error == EACCES ? "EACCES" : "EPERM") + ")";
    case EROFS: return "der Datenträger ist schreibgeschützt (EROFS)";
    default: return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
    }
}

namespace {

// A path that exists but is no regular file.
AppendResult not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) return {"ist ein Ordner, keine gewöhnliche Datei", true};
    if (S_ISFIFO(mode)) return {"ist eine FIFO, keine gewöhnliche Datei", true};
    return {"ist keine gewöhnliche Datei", true};
}

// One write of the whole text. A short write means the disk (or the file size limit) ran out
// partway: the rest is tried once, which either completes the text or tells why not, and then
// the torn part is cut off again, so the file ends where it ended before.
AppendResult write_whole(int fd, std::string_view text) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n == static_cast<ssize_t>(text.size())) return {};
    if (n < 0) return {write_error_text(errno)}; // nothing was written
    // O_APPEND put the bytes at the end, so the offset now sits just after them.
    const off_t after = ::lseek(fd, 0, SEEK_CUR);
    const size_t rest = text.size() - static_cast<size_t>(n);
    const ssize_t more = ::write(fd, text.data() + n, rest);
    if (more == static_cast<ssize_t>(rest)) return {};
    AppendResult failed{write_error_text(more < 0 ? errno : ENOSPC)};
    if (after < n || ::ftruncate(fd, after - n) != 0)
        failed.why += "; die unvollständige Zeile bleibt am Dateiende (" + write_error_text(errno) + ")";
    return failed;
}

} // namespace

AppendResult append_text(const std::filesystem::path& file, std::string_view text) {
    // O_APPEND makes each write land at the end, also with several writers at once; O_NONBLOCK
    // keeps open() from waiting for a reader when a FIFO stands at the path.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return not_a_file(st.st_mode);
        return {write_error_text(error)};
    }
    struct stat st {};
    AppendResult result;
    if (::fstat(fd, &st) != 0)
        result.why = write_error_text(errno);
    else if (!S_ISREG(st.st_mode))
        result = not_a_file(st.st_mode);
    else
        result = write_whole(fd, text);
    if (::close(fd) != 0 && result) result.why = write_error_text(errno);
    return result;
}

void WriteTimeToCsv::on_start() {
    const std::filesystem::path& root = world().settings().streaming_assets();
    file_ = time_log_file(root);
    const std::filesystem::path folder = time_log_folder(root);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) report_failure("Der Ordner", folder);
}

void WriteTimeToCsv::on_update() {
    if (world().input().key(Key::t)) TextdateiErstellen();
}

void WriteTimeToCsv::TextdateiErstellen() {
    if (file_.empty()) file_ = time_log_file(world().settings().streaming_assets()); // called before the first frame
    const LocalDateTime now = world().clock().local_now();
    const std::string line = time_log_line(world().scenes().active_scene(), now.hour, now.minute, now.second);
    const AppendResult written = append_text(file_, line);
    if (written)
        failure_reported_ = false;
    else
        report_failure("Die Datei", file_, &written);
}

void WriteTimeToCsv::report_failure(const char* what, const std::filesystem::path& path, const AppendResult* why) {
    if (failure_reported_) return;
    failure_reported_ = true;
    std::string text = std::string("Zeitprotokoll: ") + what + " " + path.string();
    if (!why)
        text += " kann nicht geschrieben werden.";
    else if (why->not_a_file)
        text += " " + why->why + "; es wird nichts hineingeschrieben.";
    else
        text += " kann nicht geschrieben werden: " + why->why + ".";
    log::error(text);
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

void DisableAnalytics::on_update() { DisableAnyliticsAtRuntime(); }

} // namespace cw
