// Reading the game's JSON files (scenes, build order, templates, data assets, dialogue databases,
// input actions, settings), all in one way: the file must be a regular file within its kind's size
// limit, checked before anything is read; it is parsed once, with the nesting depth checked while
// parsing; a key twice in one object is an error. Errors never quote more than a short excerpt of
// the file. Limits and messages: docs/scene-files.md ("Errors").
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cw {

enum class JsonKind { scene, scene_list, template_file, data_asset, dialogue_database, input_actions, settings };

// The largest file of a kind, in bytes.
std::size_t json_size_limit(JsonKind kind);
// Arrays and objects nest at most this deep (the document itself is level 1).
inline constexpr std::size_t kMaxJsonNesting = 256;

struct JsonDocument {
    nlohmann::json value;
    std::string error;    // empty when read; else why not, without the file's name
    bool missing = false; // the file does not exist (`error` says so too)
    bool ok() const { return error.empty(); }
};

// The bytes of `file`, refused (false, with `error`) when it does not exist, is no regular file
// (a folder, a pipe) or is larger than the kind's limit. A pipe never blocks.
bool read_json_bytes(const std::filesystem::path& file, JsonKind kind, std::string& text, std::string& error,
                     bool* missing = nullptr);
// Parses text already read: size limit, nesting depth, duplicate keys, syntax. Settings errors
// quote nothing of the text (it holds the access code), only the byte offset.
JsonDocument parse_json(std::string_view text, JsonKind kind);
// Both in one.
JsonDocument read_json_file(const std::filesystem::path& file, JsonKind kind);

// For messages: at most `max` bytes of `text` ("..." after a cut), with control characters and
// bytes that are no UTF-8 written as \xNN.
std::string json_excerpt(std::string_view text, std::size_t max = 40);

} // namespace cw
