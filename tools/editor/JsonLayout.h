#pragma once

// Writes a changed JSON document over the text it was read from, keeping the text's layout:
// every value that did not change is copied byte for byte (its spacing, number spelling and
// line breaks); a changed object or list keeps its members' spacing and order; only new
// values are laid out afresh, in the indentation the file already uses. An unchanged
// document gives back its text exactly, so a save of an untouched level changes no byte.

#include <string>

#include <nlohmann/json.hpp>

namespace editor {

using Json = nlohmann::ordered_json;

// `original` must be the parse of `text`. Throws Json::parse_error when `text` is not JSON.
std::string WriteKeepingLayout(const std::string& text, const Json& original, const Json& updated);

// Number text for a float field: the shortest decimal that reads back as the same float
// ("0.4", not "0.4000000059604645").
Json FloatToJson(float value);

}  // namespace editor
