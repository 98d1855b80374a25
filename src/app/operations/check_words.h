#pragma once
// The words the check and its listing share: columns, column spans and a
// text between quotes.
#include <string>
#include <string_view>

#include "tolvan/engine.h"

namespace tolvan::app::check_words {

// How many records past the last one the problem needs are listed.
constexpr int kListedPastTheLast = 3;

// A text as it may be shown between quotes: control characters as a caret
// and a letter (^I for a tab), bytes beyond ASCII in hexadecimal (<EF>).
inline std::string in_quotes(std::string_view s) {
  std::string q(1, '"');
  q += engine::visible_text(s);
  q += '"';
  return q;
}

inline std::string columns_text(int first, int last) {
  if (first == last) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(last);
}

inline std::string span_text(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace tolvan::app::check_words
