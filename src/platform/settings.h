// The game's settings file: {"accessCode": "...", "streamingAssets": "folder", "fixedTimestep": 0.02}.
// The access code is never logged, printed or shown.
#pragma once

#include <filesystem>
#include <string>

namespace cw {

class Settings {
public:
    static constexpr const char* kDefaultAccessCode = "Lindwurm4078";

    // Reads the file; a missing or broken file logs an error (naming file and field) and keeps
    // the defaults for what could not be read.
    bool load(const std::filesystem::path& file);
    // The same for text already read; `file` names it in messages and is the base of a relative
    // streamingAssets folder.
    bool load_text(const std::string& text, const std::filesystem::path& file);

    const std::string& access_code() const { return access_code_; }
    void set_access_code(std::string code) { access_code_ = std::move(code); }
    const std::filesystem::path& streaming_assets() const { return streaming_assets_; }
    // Seconds per fixed physics step.
    float fixed_timestep() const { return fixed_timestep_; }
    void set_streaming_assets(std::filesystem::path p) { streaming_assets_ = std::move(p); }

private:
    std::string access_code_ = kDefaultAccessCode;
    std::filesystem::path streaming_assets_ = "StreamingAssets";
    float fixed_timestep_ = 0.02f;
};

} // namespace cw
