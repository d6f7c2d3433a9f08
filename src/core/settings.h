// The game's settings file: {"accessCode": "...", "streamingAssets": "folder", "fixedTimestep": 0.02}.
// The access code is never logged, printed or shown.
#pragma once

#include <filesystem>
#include <string>
#include "core/world.h"

namespace cw {

class Settings : public WorldService {
public:
    bool goes_before_objects() const override { return false; }
    static constexpr const char* kDefaultAccessCode = "Lindwurm4078";
    // Seconds per fixed physics step that a settings file may choose (10 to 1000 steps a second).
    static constexpr double kMinFixedTimestep = 0.001, kMaxFixedTimestep = 0.1;

    // Reads the file. A missing file is an error line and the defaults stay, the access code
    // included. A file that exists but cannot be read (no regular file, too large, a syntax error,
    // a key twice, an access code that is no string) is an error line and locks the access-code
    // gate: no code is accepted, since the default is published. Other bad fields are an error
    // line naming file and field, and keep their defaults.
    bool load(const std::filesystem::path& file);
    // The same for text already read; `file` names it in messages and is the base of a relative
    // streamingAssets folder.
    bool load_text(const std::string& text, const std::filesystem::path& file);

    // While the gate is locked this is a byte that never occurs in UTF-8: typed text and the texts
    // of scene files are UTF-8, so the gate's comparison fails for every code.
    const std::string& access_code() const { return access_code_; }
    void set_access_code(std::string code) { access_code_ = std::move(code); }
    bool gate_locked() const { return access_code_ == kLockedAccessCode; }
    const std::filesystem::path& streaming_assets() const { return streaming_assets_; }
    // Seconds per fixed physics step.
    float fixed_timestep() const { return fixed_timestep_; }
    void set_streaming_assets(std::filesystem::path p) { streaming_assets_ = std::move(p); }

private:
    static constexpr const char* kLockedAccessCode = "\xFF";
    // One line for a file that cannot be used at all: the gate locks, the rest keeps its defaults.
    bool refuse(const std::filesystem::path& file, const std::string& why);

    std::string access_code_ = kDefaultAccessCode;
    std::filesystem::path streaming_assets_ = "StreamingAssets";
    float fixed_timestep_ = 0.02f;
};

inline Settings& World::settings() { return service<Settings>(); }

} // namespace cw
