/*
 * Reads settings from a JSON object into the members, which keep their values wherever the input
 * gives nothing usable. load() fetches the text and load_text() parses and applies it, using the
 * file path only for messages and for resolving a relative asset folder.
 */
#include "platform/settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace cw {

bool Settings::load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        log::error("Settings file " + file.string() + " cannot be read; the defaults stay");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return load_text(text.str(), file);
}

bool Settings::load_text(const std::string& text, const std::filesystem::path& file) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: the parser's own message quotes the text it read, the code included.
        log::error("Settings file " + file.string() + ": syntax error at byte " + std::to_string(e.byte) +
                   "; the defaults stay");
        return false;
    } catch (const nlohmann::json::out_of_range&) {
        // Valid syntax can still fail here: a number such as 1e999 does not fit a double.
        log::error("Settings file " + file.string() + ": a number too large to read; the defaults stay");
        return false;
    }
    if (!j.is_object()) {
        log::error("Settings file " + file.string() + ": expected an object; the defaults stay");
        return false;
    }
    // Fields are applied one by one, so a bad one makes the result false but the good ones before
    // and after it still take effect.
    bool ok = true;
    for (auto& [key, value] : j.items()) {
        if (key == "accessCode") {
            // The value itself is never part of a message.
            if (value.is_string())
                access_code_ = value.get<std::string>();
            else
                log::error("Settings file " + file.string() + ", field \"accessCode\": expected a string"), ok = false;
        } else if (key == "streamingAssets") {
            if (value.is_string()) {
                streaming_assets_ = value.get<std::string>();
                // A relative folder counts from the settings file, not the working directory:
                // "assets" in config/settings.json becomes config/assets. An absolute path is kept
                // as given.
                if (streaming_assets_.is_relative()) streaming_assets_ = file.parent_path() / streaming_assets_;
            } else {
                log::error("Settings file " + file.string() + ", field \"streamingAssets\": expected a string"), ok = false;
            }
        } else if (key == "fixedTimestep") {
            // Zero is refused and 1 is accepted, so 0.02 passes while 0 and 1.5 leave the current
            // step.
            if (value.is_number() && value.get<double>() > 0 && value.get<double>() <= 1)
                fixed_timestep_ = value.get<float>();
            else
                log::error("Settings file " + file.string() + ", field \"fixedTimestep\": expected seconds in (0, 1]"), ok = false;
        } else {
            // An unknown field only warns; the result stays true.
            log::warning("Settings file " + file.string() + ": unknown field \"" + key + "\"");
        }
    }
    return ok;
}

} // namespace cw
