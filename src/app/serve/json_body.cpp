/*
 * Scans a request's body once for its nesting depth, skipping over strings, and hands it to the
 * JSON library only when the depth has stayed within the bound.
 */
#include "app/serve/json_body.h"

#include <stdexcept>
#include <string>

namespace tolvan::app::serve {

nlohmann::json parse_json_body(std::string_view body) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character, a quote among them
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonNesting)
        throw std::runtime_error("arrays and objects nested more than " + std::to_string(kJsonNesting) +
                                 " deep (at byte " + std::to_string(i + 1) + ")");
    } else if (c == ']' || c == '}') {
      // A stray closing bracket leaves the depth at zero; the parse below refuses it.
      if (depth > 0) --depth;
    }
  }
  return nlohmann::json::parse(body);
}

}  // namespace tolvan::app::serve
