/*
 * Reads a JSON settings file and applies its fields one by one. load fetches the bytes and passes
 * them to load_text, which checks the whole document before it touches a field. Both send an
 * unusable file to refuse, which locks the access code, while a missing file changes nothing.
 */
#include "core/settings.h"

#include <nlohmann/json.hpp>

#include "core/json_load.h"
#include "core/log.h"

namespace cw {

// The reason goes into the log as it is, so callers must pass one that quotes nothing from the
// file. The result is always false, for callers to return directly.
bool Settings::refuse(const std::filesystem::path& file, const std::string& why) {
    access_code_ = kLockedAccessCode;
    log::error("Settings file " + file.string() + ": " + why +
               "; no access code is accepted and the other settings keep their defaults");
    return false;
}

bool Settings::load(const std::filesystem::path& file) {
    std::string text, error;
    bool missing = false;
    if (read_json_bytes(file, JsonKind::settings, text, error, &missing)) return load_text(text, file);
    if (!missing) return refuse(file, error);
    log::error("Settings file " + file.string() + " cannot be read: no such file; the defaults stay");
    return false;
}

bool Settings::load_text(const std::string& text, const std::filesystem::path& file) {
    // Errors of this file quote nothing of its text (the reader sees to it for syntax errors), and
    // no value: any of them may be the code.
    JsonDocument doc = parse_json(text, JsonKind::settings);
    if (!doc.ok()) return refuse(file, doc.error);
    if (!doc.value.is_object()) return refuse(file, "expected an object");
    const std::string in_file = "Settings file " + file.string();
    // A bad field does not end the loop or undo the others: with fixedTimestep 0.5 and a valid
    // streamingAssets, the folder is taken, the step stays as it was and the result is false.
    bool ok = true;
    for (auto& [key, value] : doc.value.items()) {
        if (key == "accessCode") {
            if (value.is_string()) {
                access_code_ = value.get<std::string>();
            } else {
                // Locked here and not through refuse because the remaining fields still count.
                access_code_ = kLockedAccessCode;
                log::error(in_file + ", field \"accessCode\": expected a string; no access code is accepted"), ok = false;
            }
        } else if (key == "streamingAssets") {
            if (value.is_string()) {
                streaming_assets_ = value.get<std::string>();
                // For /cfg/settings.json, "data" becomes /cfg/data. A folder that the file does
                // not name is not joined this way.
                if (streaming_assets_.is_relative()) streaming_assets_ = file.parent_path() / streaming_assets_;
            } else {
                log::error(in_file + ", field \"streamingAssets\": expected a string"), ok = false;
            }
        } else if (key == "fixedTimestep") {
            // A step too small to be a float (1e-300) would be 0 and switch physics off.
            if (value.is_number() && value.get<double>() >= kMinFixedTimestep && value.get<double>() <= kMaxFixedTimestep)
                fixed_timestep_ = value.get<float>();
            else
                log::error(in_file + ", field \"fixedTimestep\": expected seconds from 0.001 to 0.1"), ok = false;
        } else {
            // Leaves ok alone, so a misspelt key still counts as a successful load.
            log::warning(in_file + ": unknown field \"" + json_excerpt(key) + "\"; ignored");
        }
    }
    return ok;
}

} // namespace cw
