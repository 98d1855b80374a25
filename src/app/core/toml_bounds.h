#pragma once
// Bounds on a TOML text before the TOML library parses it. The library
// descends once a part of a dotted key, a table header or a nested array or
// inline table, on the stack: a key of tens of thousands of parts overflows
// it. A problem needs a handful of parts, so a text beyond these bounds is
// refused as a reading failure before the library sees it.
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace tolvan::app {

// Parts of one dotted key ("a.b.c" has three), in a table header or before
// an "=" (within an inline table too).
inline constexpr int kTomlKeyParts = 8;
// Arrays and inline tables within one another.
inline constexpr int kTomlNesting = 8;
// Bytes of one line, its line end left out.
inline constexpr std::size_t kTomlLineBytes = 4096;

struct TomlBeyond {
  int line = 0;      // from 1
  std::string what;  // "a key of more than 8 dotted parts"
};

// The first place where the text goes beyond a bound, or nullopt. Strings
// and comments are skipped as TOML reads them (a dot or a bracket within a
// string is no part and no nesting); what is not TOML at all is left for
// the library to refuse.
std::optional<TomlBeyond> toml_beyond_bounds(std::string_view text);

// Throws std::runtime_error ("FILE:LINE: WHAT") when the text goes beyond a
// bound, as a reading failure of the file names it.
void refuse_beyond_toml_bounds(std::string_view text, const std::string& file);

// The document of a TOML text within the bounds, or nullopt for one beyond
// them or that does not parse: for the readers that only look a key up
// (the error, if any, is the full reader's to say).
std::optional<toml::table> toml_within_bounds(const std::string& text);

}  // namespace tolvan::app
