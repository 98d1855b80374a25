// Writing the readable problem format (TOML): one table per part of the
// problem, each key an input of the fixed-column file (lower case, an array
// for an input with an index), its unit and meaning in a comment. The
// control codes are words where that reads better; a code character other
// than the usual one is kept as the one character itself, so that the
// columns come back exactly.
#include "app/operations/toml_problem.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include <toml++/toml.h>

#include "app/files/inputs.h"
#include "app/operations/input_names.h"
#include "app/core/si_units.h"
#include "app/operations/measured.h"
#include "app/operations/toml_format.h"
#include "app/core/traffic_counts.h"
#include "app/core/visible.h"
#include "app/core/table.h"

namespace tolvan::app {

using namespace toml_format;

namespace {

// A TOML basic string of the bytes: quotes, backslashes and control
// characters escaped. Bytes that are not UTF-8 text (a TOML string cannot
// hold them) are written as an inline table of the bytes' values,
// { bytes = [76, 233] }, which reads back to the same bytes.
std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      q += buf;
    } else if (const std::size_t n = utf8_length(s, i); n > 0) {
      q.append(s, i, n);
      i += n - 1;
    } else {
      std::string b = "{ bytes = [";
      for (std::size_t k = 0; k < s.size(); ++k)
        b += (k ? ", " : "") + std::to_string(static_cast<unsigned char>(s[k]));
      return b + "] }";
    }
  }
  return q + "\"";
}

std::string comment_of(const NamedInput& n, Units units) {
  std::string c = "# ";
  if (!n.unit.empty()) {
    c += unit_in(n.unit, units);
    c += ": ";
  }
  c += n.meaning;
  return c;
}

// Lines of "key = value" with their comments aligned.
class Writer {
 public:
  explicit Writer(Units u) : units(u) {}
  const Units units;

  void line(const std::string& code, const std::string& comment) {
    lines_.push_back({code, comment});
  }
  void raw(const std::string& text) {
    flush();
    out_ += text;
  }
  std::string finish() {
    flush();
    return std::move(out_);
  }

 private:
  void flush() {
    std::size_t w = 0;
    for (const auto& l : lines_)
      if (!l.second.empty() && l.first.size() < 48) w = std::max(w, l.first.size());
    for (const auto& l : lines_) {
      out_ += l.first;
      if (!l.second.empty()) {
        out_.append(l.first.size() < w ? w - l.first.size() : 0, ' ');
        out_ += "  ";
        out_ += l.second;
      }
      out_ += '\n';
    }
    lines_.clear();
  }
  std::vector<std::pair<std::string, std::string>> lines_;
  std::string out_;
};

std::string value_text(const engine::Problem& p, const NamedInput& n, Units units) {
  if (n.kind == Kind::Text) return quoted(trim_end(p.text_of(n.name)));
  if (n.kind == Kind::Integer) return std::to_string(static_cast<long long>(p.value(n.name)));
  if (units == Units::SI && conversion_of(n.unit)) return si_value_text(n, static_cast<float>(p.value(n.name)));
  return toml_real(p.value(n.name));
}

void write_entry(Writer& w, const engine::Problem& p, const Entry& e) {
  if (e.count == 1) {
    const NamedInput& n = input_named(e.input);
    w.line(std::string(e.key) + " = " + value_text(p, n, w.units), comment_of(n, w.units));
    return;
  }
  if (e.input == "RMOD") {
    // The seasons on one line, up to the last that is not zero.
    int last = 0;
    for (int k = 1; k <= e.count; ++k)
      if (p.value(indexed(e.input, k)) != 0) last = k;
    std::string v = std::string(e.key) + " = [";
    for (int k = 1; k <= last; ++k) {
      if (k > 1) v += ", ";
      v += value_text(p, input_named(indexed(e.input, k)), w.units);
    }
    v += "]";
    w.line(v, "# " + std::string(unit_in("psi", w.units)) + ": roadbed soil resilient modulus of each season, up to 24 (the seasons end at the first zero)");
    return;
  }
  w.line(std::string(e.key) + " = [", "");
  for (int k = 1; k <= e.count; ++k) {
    const NamedInput& n = input_named(indexed(e.input, k));
    w.line("  " + value_text(p, n, w.units) + ",", comment_of(n, w.units));
  }
  w.line("]", "");
}

char code_of(const engine::Problem& p, const char* name) {
  const std::string t = p.text_of(name);
  return t.empty() ? ' ' : t[0];
}

std::string one_char(char c) { return quoted(std::string(1, c)); }

// What the problem says of itself in a table (its class of road, the
// measured form beside a value worked out from it).
void write_context(Writer& w, const engine::Problem& p, std::string_view table, int layer = 0) {
  for (const TomlLine& l : context_toml(p, table, layer)) w.line(l.code, l.comment);
}

// The [[layer]] entries up to the last layer given (at least the surface).
void write_layers(Writer& w, const engine::Problem& p) {
  int last = 1;
  for (int k = 1; k <= kLayers; ++k)
    for (const Entry& e : keys().layer) {
      const NamedInput& n = input_named(indexed(e.input, k));
      if (n.kind == Kind::Text ? !trim_end(p.text_of(n.name)).empty() : p.value(n.name) != 0) last = k;
    }
  for (int k = 1; k <= last; ++k) {
    w.raw("\n[[layer]]  # layer " + std::to_string(k) + (k == 1 ? ", the surface" : "") + "\n");
    for (const Entry& e : keys().layer) {
      const NamedInput& n = input_named(indexed(e.input, k));
      w.line(std::string(e.key) + " = " + value_text(p, n, w.units), comment_of(n, w.units));
    }
    write_context(w, p, "layer", k);
  }
}

// A code key's value: its word where it has one, the character as it
// stands otherwise.
std::string code_value(const NamedInput& n, char c) {
  const std::string_view w = word_of(n, c);
  return w.empty() ? one_char(c) : quoted(std::string(w));
}

// "\"flexible\" or \"rigid\"", the words of a code in the order given.
std::string either(std::string_view a, std::string_view b) {
  std::string s = "\"";
  s.append(a).append("\" or \"").append(b).append("\"");
  return s;
}

// The overlay's codes: words where they read so, the character otherwise.
void write_overlay_codes(Writer& w, const engine::Problem& p) {
  const NamedInput& kind = input_named("CODE(3)");
  const char c3 = code_of(p, "CODE(3)");
  w.line("kind = " + code_value(kind, c3),
         !word_of(kind, c3).empty()
             ? "# " + either(kind.code.otherwise_word, kind.code.word) + " overlay"
             : "# the overlay code as it stands (\"" + std::string(1, kind.code.letter) + "\": " +
                   std::string(kind.code.word) + ", anything else: " + std::string(kind.code.otherwise_word) + ")");
  const NamedInput& remaining = input_named("CODE(5)");
  const char c5 = code_of(p, "CODE(5)");
  w.line("remaining_life = " + code_value(remaining, c5),
         !word_of(remaining, c5).empty()
             ? "# traffic the existing pavement can carry: " +
                   either(remaining.code.otherwise_word, remaining.code.word)
             : "# the remaining-life code as it stands (\"" + std::string(1, remaining.code.letter) +
                   "\": without the reliability term)");
}

}  // namespace

std::string toml_of(const engine::Problem& p, Units units) {
  if (!p.ok())
    throw std::runtime_error("it does not read as a problem, so it cannot be converted:\n" + p.read_failure()->message);
  const Shape s = p.shape();
  const bool analysis = s.pavement == engine::Pavement::Analysis;
  const bool rigid = s.pavement == engine::Pavement::Rigid;
  Writer w(units);
  w.raw("# TOLVAN problem " + quoted(trim_end(p.problem_number())) + ": " + s.name() +
        "\n# Each key is an input of the fixed-column input data file; its unit and meaning follow it.\n");
  if (units == Units::SI)
    w.raw("units = \"SI\"  # values in SI units, converted to the customary units of the fixed columns and rounded "
          "to what they hold\n");

  auto entries_of = [&](const char* table) {
    for (const Entry& e : keys().entries)
      if (std::string_view(e.table) == table && entry_in(e, s)) write_entry(w, p, e);
  };

  w.raw("\n[problem]\n");
  write_entry(w, p, keys().entries[0]);
  write_entry(w, p, keys().entries[1]);
  const NamedInput& analysis_code = input_named("CODE(1)");
  const NamedInput& pavement_code = input_named("CODE(2)");
  const std::string_view pavement =
      analysis ? analysis_code.code.word : rigid ? pavement_code.code.word : pavement_code.code.otherwise_word;
  w.line("pavement = " + quoted(std::string(pavement)),
         "# \"" + std::string(analysis_code.code.word) + "\": the life-cycle cost of the analysis period alone; " +
             either(pavement_code.code.otherwise_word, pavement_code.code.word) + ": a design");
  const char c1 = code_of(p, "CODE(1)");
  if (!analysis && c1 != analysis_code.code.otherwise_letter)
    w.line("analysis_code = " + one_char(c1), "# the analysis code as it stands (anything but \"" +
                                                  std::string(1, analysis_code.code.letter) + "\": a design)");
  if (!analysis) {
    const char c2 = code_of(p, "CODE(2)");
    if (c2 != (rigid ? pavement_code.code.letter : pavement_code.code.otherwise_letter))
      w.line("pavement_code = " + one_char(c2),
             "# the pavement code as it stands (\"" + std::string(1, pavement_code.code.letter) + "\": " +
                 std::string(pavement_code.code.word) + ", anything else: " +
                 std::string(pavement_code.code.otherwise_word) + ")");
  }
  write_entry(w, p, keys().entries[2]);

  w.raw("\n[roadway]\n");
  entries_of("roadway");
  w.raw("\n[roadbed]\n");
  entries_of("roadbed");
  write_context(w, p, "roadbed");
  if (!analysis) {
    w.raw("\n[design]\n");
    entries_of("design");
    write_context(w, p, "design");
    w.raw("\n[traffic]\n");
    const NamedInput& growth = input_named("CODE(4)");
    const char c4 = code_of(p, "CODE(4)");
    w.line("growth = " + code_value(growth, c4),
           !word_of(growth, c4).empty()
               ? "# " + either(growth.code.word, growth.code.otherwise_word) + " traffic growth"
               : "# the growth code as it stands (\"" + std::string(1, growth.code.letter) + "\": " +
                     std::string(growth.code.word) + ", anything else: " + std::string(growth.code.otherwise_word) +
                     ")");
    entries_of("traffic");
  }
  if (s.pavement == engine::Pavement::Flexible) write_layers(w, p);
  if (rigid) {
    w.raw("\n[rigid]\n");
    entries_of("rigid");
    write_context(w, p, "rigid");
  }
  if (s.overlay != engine::OverlayKind::None) {
    w.raw("\n[overlay]\n");
    write_overlay_codes(w, p);
    entries_of("overlay");
    write_context(w, p, "overlay");
  }
  w.raw("\n[costs]\n");
  entries_of("costs");
  return w.finish();
}

}  // namespace tolvan::app
