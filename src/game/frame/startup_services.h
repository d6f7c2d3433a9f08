// Start-up services a scene can carry: the health notice, the rig's start position, the time log
// and switching the platform's analytics off.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Image;
class World;
class Analytics;
class PerformanceReporting;

// Shows the image of `Hinweis` for the first 5 seconds of game time, then hides it. Only the image
// component is switched; the object stays active. Expects `Hinweis` to carry an Image.
class Gesundheitshinweise : public Component {
public:
    static constexpr double kShowSeconds = 5.0;

    ObjectRef Hinweis;
    Handle<Image> hinweisImage; // found on the first frame

    Routine ShowAndHideHinweis();

protected:
    void on_start() override;
};

// One second after the scene starts, puts its own object (the rig) at `desiredPosition` (world
// position; the rotation stays).
class StartPosition : public Component {
public:
    static constexpr double kDelaySeconds = 1.0;

    glm::vec3 desiredPosition{-55.02f, 9.6f, -28.53f};

    Routine SetStartPosition();

protected:
    void on_start() override;
};

// The time log: "<scene>;Startzeit: H:M:S\n", hour, minute and second without leading zeros.
std::string time_log_line(std::string_view scene, int hour, int minute, int second);
// <streaming assets>/Time_Logs/ and <streaming assets>/Time_Logs/Time.txt.
std::filesystem::path time_log_folder(const std::filesystem::path& streaming_assets);
std::filesystem::path time_log_file(const std::filesystem::path& streaming_assets);
// What became of an append: true when the whole text is in the file, else why not, in words for
// the log ("der Datenträger ist voll (ENOSPC)", "ist eine FIFO, keine gewöhnliche Datei").
struct AppendResult {
    std::string why;
    bool not_a_file = false; // the path names a folder, FIFO or device: `why` says which
    explicit operator bool() const { return why.empty(); }
};

// Adds `text` at the end of `file` in one write, creating the file when it does not exist; what
// is there is never rewritten. The text goes in whole or not at all: when the disk fills up
// partway, the part written is taken back, so the next text starts where this one would have.
// Bytes go out as they are (UTF-8, LF). Only a regular file is written: a folder, FIFO or device
// at the path is refused without waiting for a reader.
AppendResult append_text(const std::filesystem::path& file, std::string_view text);
// The reason for a failed write or open, errno `error`, in words for the log.
std::string write_error_text(int error);

// Every frame in which "t" is held, appends the active scene's name and the local time to the
// time log under the settings' streaming-assets folder; the folder is made on the first frame.
// A folder or file that cannot be written is reported once (an error line naming the path and,
// for the file, why) until a write succeeds again; the game goes on either way.
class WriteTimeToCsv : public Component {
public:
    void TextdateiErstellen(); // writes one entry

protected:
    void on_start() override;
    void on_update() override;

private:
    void report_failure(const char* what, const std::filesystem::path& path, const AppendResult* why = nullptr);

    std::filesystem::path file_;
    bool failure_reported_ = false;
};

// Switches usage analytics and performance reporting off, every frame, so that whatever turns
// them on again is overruled within one frame.
void disable_analytics(World& world);

class DisableAnalytics : public Component {
public:
    void DisableAnyliticsAtRuntime();

protected:
    void on_update() override;
};

} // namespace cw
