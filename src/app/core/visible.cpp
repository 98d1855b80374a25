/*
 * Makes text fit for where it goes: a terminal, a UTF-8 document or a CSV cell. visible,
 * valid_utf8 and utf8_length settle ASCII themselves and leave bytes from 0x80 up to
 * sequence_length; where it returns 0, the first two replace that single byte and go on at the
 * next. say_error cuts the lines before it makes them visible.
 */
#include "app/core/visible.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tolvan::app {

namespace {

void hex(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

// The length of the valid UTF-8 sequence at s[i], or 0 (a C1 control
// counts as invalid unless `c1`).
std::size_t sequence_length(std::string_view s, std::size_t i, bool c1 = false) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  unsigned min = 0;
  unsigned cp = 0;
  // Lead bytes C0 and C1 could only begin overlong forms, so they are refused here; longer
  // overlong forms are caught by `min` below. E2 82 AC gives 0x20AC and length 3, while E0 80 AF
  // gives 0x2F, below 0x800, and so 0.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1Fu, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0Fu, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07u, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F && !c1) return 0;  // a C1 control
  return n;
}

}  // namespace

std::string visible(std::string_view s, bool keep_line_ends) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n' && keep_line_ends) {
      out += '\n';
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c < 0x20) {
      // Adding 0x40 gives the caret letter: ESC, 0x1B, becomes "^[".
      out += '^';
      out += static_cast<char>(c + 0x40);
      ++i;
    } else if (c == 0x7F) {
      out += "^?";
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = sequence_length(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      hex(out, c);
      ++i;
    }
  }
  return out;
}

void say_error(const char* prefix, std::string_view message) {
  std::string cut;
  // `<=` lets a message that ends in a line end keep its empty last line.
  for (std::size_t start = 0; start <= message.size();) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    if (start > 0) cut += '\n';
    cut += cut_line(message.substr(start, end - start));
    start = end + 1;
  }
  // Cutting comes first so that no ^X or \xNN is split; the limit therefore counts the bytes as
  // given, and the escaped line may be longer.
  const std::string m = visible(cut);
  std::fprintf(stderr, "%s: %s\n", prefix, m.c_str());
}

std::string cut_line(std::string_view line, std::size_t most) {
  if (line.size() <= most) return std::string(line);
  std::size_t at = most;
  while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;  // not inside a character
  return std::string(line.substr(0, at)) + "... (" + std::to_string(line.size()) + " bytes in all)";
}

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = sequence_length(s, i, true)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    }
  }
  return out;
}

// `i` must be within the text. C1 controls count as characters here, as in valid_utf8 but not in
// visible.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]) < 0x80 ? 1 : sequence_length(s, i, true);
}

std::string spreadsheet_safe(std::string_view cell) {
  if (cell.empty()) return {};
  const char c = cell.front();
  if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r') return std::string(cell);
  // A number is left alone: its sign is no formula.
  if (c == '-' || (c == '+' && cell.size() > 1 && cell[1] != '-')) {
    // from_chars takes a minus but no plus, so a plus is stepped over, and "+-3" is kept out
    // above. The whole cell must be read: "-1+2" stops after -1 and gets the mark, as does "-inf",
    // which is read but not finite.
    double v = 0;
    const char* end = cell.data() + cell.size();
    const auto r = std::from_chars(cell.data() + (c == '+' ? 1 : 0), end, v);
    if (r.ec == std::errc() && r.ptr == end && std::isfinite(v)) return std::string(cell);
  }
  std::string marked(1, '\'');
  marked.append(cell);
  return marked;
}

}  // namespace tolvan::app
