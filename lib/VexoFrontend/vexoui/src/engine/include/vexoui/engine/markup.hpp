#pragma once
// The markup dialect of documents: elements, attributes (with or without values), text, entities, comments.

#include <string>
#include <string_view>

namespace vexoui::engine {

class Element;

inline constexpr std::size_t kMaxMarkupBytes = 4u << 20;
inline constexpr std::size_t kMaxAttributesPerTag = 64;
// Elements and text runs one parse makes at the most: a document of a million empty tags would otherwise
// take seconds and a gigabyte to build.
inline constexpr std::size_t kMaxMarkupNodes = 65536;

// Appends the parsed nodes to `parent`. Malformed markup is repaired the usual way (unknown closing
// tags ignored, open tags closed at the end); elements nested deeper than the tree allows, and nodes past
// kMaxMarkupNodes, are dropped with their content.
void parse_markup(std::string_view markup, Element& parent);

// Replaces named (amp, lt, gt, quot, apos, nbsp) and numeric entities; unknown ones stay as written.
std::string decode_entities(std::string_view text);

}  // namespace vexoui::engine
