// The streaming scene reader: a scene file's text described as it is parsed, without building
// the file's document first (scene_file.cpp uses it; docs/benchmarks.md tells what it saves).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene_file.h"

namespace cw::detail {

// Describes one object entry, given as its own text, into `out` the way the document path does
// (templates, errors, budgets); false when that text is refused (a key twice in one object).
using DescribeEntry = bool (*)(std::string_view entry, const std::string& parent_path, size_t index,
                               SceneDesc& scene, std::vector<ObjectDesc>& out);

// Reads `text` into `scene` (whose file and assets are set). Object entries without a template
// and without a fault are described as they are read; any other entry is handed, as text, to
// `describe_entry` once its end is read, so that it comes out exactly as the document path makes
// it. False, with `scene` to be thrown away, when only the document path can say what is wrong
// with the text: a syntax error, a key twice, nesting past the limit, or a fault outside the
// object entries (the document is no object, an unknown key beside "objects", ...).
bool read_scene_stream(std::string_view text, SceneDesc& scene, DescribeEntry describe_entry);

// Everything a description holds as text, field values as the JSON they were read as (1 and 1.0
// differ): two descriptions agree exactly when their texts do. The tests and the scene fuzzer
// hold the two ways of reading a file to that.
std::string scene_desc_text(const SceneDesc& scene);

} // namespace cw::detail
