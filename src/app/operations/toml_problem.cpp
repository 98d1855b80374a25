// The readable problem format (TOML). One table per part of the problem,
// each key an input of the fixed-column file (lower case, an array for an
// input with an index), its unit and meaning in a comment. The control codes
// are words where that reads better; a code character other than the usual
// one is kept as the one character itself, so that the columns come back
// exactly. Reading checks every key, type and width and builds the fixed-
// column text, which the engine then reads as TOLVAN1A would.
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
#include "app/operations/si_units.h"
#include "app/operations/traffic_counts.h"
#include "app/render/table.h"

namespace tolvan::app {

namespace {

using engine::Kind;
using engine::NamedInput;
using engine::Shape;

// A key of the format: its table, its name and the input (an array of
// inputs NAME(1) .. NAME(count) when count > 1).
struct Entry {
  std::string table;
  std::string key;
  std::string input;
  // With 1, input is the full name; with more, it is the name without its index, and indexed()
  // must complete it before a lookup.
  int count;
};

// This order is the order of Keys::entries. toml_of picks the first three entries by position, so
// "problem" has to stay in front.
constexpr const char* kTables[] = {"problem", "roadway", "roadbed", "design", "traffic",
                                   "layer",   "rigid",   "overlay", "costs"};
constexpr int kLayers = 5;

// Every key of every table, taken from the named inputs and written table
// by table in the inputs' order; the keys of each [[layer]] entry (the
// inputs NAME(k) of layer k) apart. The code keys (pavement, growth, kind,
// remaining_life) are handled on their own.
struct Keys {
  std::vector<Entry> entries;
  std::vector<Entry> layer;
};

// Splits a key such as "table.name" at its first dot and cuts the input's name before "(". Inputs
// with the same table and key become one entry whose count grows, but just with the entry before
// it, so the engine has to list an array's elements one after another. Codes are skipped because
// their words need handling of their own.
Keys make_keys() {
  Keys k;
  std::vector<Entry> all;
  for (const NamedInput& n : engine::named_inputs()) {
    if (n.kind == Kind::Code) continue;
    const std::string_view key = n.key;
    const std::size_t dot = key.find('.');
    Entry e{std::string(key.substr(0, dot)), std::string(key.substr(dot + 1)),
            std::string(n.name.substr(0, n.name.find('('))), 1};
    if (e.table == "layer") {
      // The same keys come up for each layer; those of index 1 are kept and the rest dropped,
      // since the layer number is added again by indexed().
      if (n.index == 1) k.layer.push_back(std::move(e));
    } else if (!all.empty() && all.back().table == e.table && all.back().key == e.key) {
      ++all.back().count;
    } else {
      all.push_back(std::move(e));
    }
  }
  // Sorts by table while keeping the engine's order within one. An input whose table is not in
  // kTables drops out here and would be neither written nor read.
  for (const char* t : kTables)
    for (const Entry& e : all)
      if (e.table == t) k.entries.push_back(e);
  return k;
}

const Keys& keys() {
  // Built on the first call and kept until the program ends, so references to its entries may be
  // held.
  static const Keys k = make_keys();
  return k;
}

// The code keys and their tables.
struct CodeKey {
  const char* table;
  const char* key;
};
constexpr CodeKey kCodeKeys[] = {{"problem", "pavement"},   {"problem", "analysis_code"}, {"problem", "pavement_code"},
                                 {"traffic", "growth"},     {"overlay", "kind"},          {"overlay", "remaining_life"}};

std::string indexed(const std::string& name, int k) { return name + "(" + std::to_string(k) + ")"; }

// The names passed in come from the key table or from literals in this code, not from the user's
// text, hence a logic_error instead of a message about the file.
const NamedInput& input_named(const std::string& name) {
  const NamedInput* n = engine::find_input(name);
  if (!n) throw std::logic_error("no input " + name);
  return *n;
}

bool part_of(const NamedInput& n, const Shape& s) { return engine::record_of(n, s) != 0; }

// An array is judged by its first element: its elements are taken to belong to a shape together.
bool entry_in(const Entry& e, const Shape& s) {
  return part_of(input_named(e.count > 1 ? indexed(e.input, 1) : e.input), s);
}

bool table_in(std::string_view t, const Shape& s) {
  // The layer keys are not among keys().entries, so the loop below would not find this table.
  if (t == "layer") return s.pavement == engine::Pavement::Flexible;
  for (const Entry& e : keys().entries)
    if (t == e.table && entry_in(e, s)) return true;
  return false;
}

// ------------------------------------------------------------- writing

// The length of the UTF-8 sequence of one character at s[i] (no overlong
// form, no surrogate, nothing beyond U+10FFFF), or 0 when it is none.
std::size_t utf8_length(const std::string& s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  // The lead byte gives the length. A continuation byte (10xxxxxx) in this position matches none
  // of the patterns and gives 0, as does a sequence cut off by the end of the string.
  const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
  for (std::size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3Fu);
  }
  // The smallest code point that needs n bytes, indexed by n. E2 82 AC decodes to 0x20AC, at least
  // 0x800, and passes with 3; C1 81 decodes to 0x41, below 0x80, and is refused as a longer
  // spelling of one byte.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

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
      // The loop's own step adds the last byte of the sequence.
      i += n - 1;
    } else {
      // One bad byte drops what q holds so far and starts over from byte 0: the value is either a
      // string or a table of bytes, not a mixture. string_of in the reader accepts both forms.
      std::string b = "{ bytes = [";
      for (std::size_t k = 0; k < s.size(); ++k)
        b += (k ? ", " : "") + std::to_string(static_cast<unsigned char>(s[k]));
      return b + "] }";
    }
  }
  return q + "\"";
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A 32-bit real in the fewest digits that read back to it, always as a TOML
// float.
std::string toml_real(double v) {
  const float f = static_cast<float>(v);
  std::string s = number(f);
  // Keeps ordinary magnitudes free of exponents: 5e-05 is rewritten as 0.00005. The longest
  // results in this range stay well within the 64 characters of the buffer.
  if (s.find('e') != std::string::npos && std::fabs(f) >= 1e-6f && std::fabs(f) < 1e16f) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
    s.assign(buf, r.ptr);
  }
  // A bare 12 would be a TOML integer, so it becomes 12.0. The letter n in the set catches inf and
  // nan, which take no decimals, and e catches the exponents left above.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

// A value worked out (converted, multiplied), for a message: seven digits.
std::string rough(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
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
  // The units are fixed for the whole text, so that a value and the unit in its comment cannot
  // disagree.
  explicit Writer(Units u) : units(u) {}
  const Units units;

  void line(const std::string& code, const std::string& comment) {
    lines_.push_back({code, comment});
  }
  // Flushes first so that a heading lands after the lines queued before it. This also makes the
  // alignment local: the lines between two raw() calls share a comment column.
  void raw(const std::string& text) {
    flush();
    out_ += text;
  }
  // Moves the text out, so the writer is spent after this call.
  std::string finish() {
    flush();
    return std::move(out_);
  }

 private:
  // The comment column is set by the longest commented line shorter than 48 characters; longer
  // ones do not push it out. With lines of 10, 20 and 60 characters w is 20: the first gets 10
  // blanks and the two of the gap, the last just the gap.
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

// The order of the tests matters: text and whole numbers leave before the units are looked at, so
// SI conversion touches real inputs alone. Trailing blanks of a text are column padding, which
// Reader::value puts back.
std::string value_text(const engine::Problem& p, const NamedInput& n, Units units) {
  if (n.kind == Kind::Text) return quoted(trimmed(p.text_of(n.name)));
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
    // Finds the last nonzero season, not the first zero: 5000, 0, 7000 and zeros after it give
    // last = 3, and the zero in the middle is written so that 7000 keeps its place. With no
    // nonzero season the array is empty; the reader fills the missing seasons with zeros.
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
  // Other arrays are written in full, zeros included, because Reader::entry demands exactly count
  // values for them. TOML allows the comma after the last one.
  w.line(std::string(e.key) + " = [", "");
  for (int k = 1; k <= e.count; ++k) {
    const NamedInput& n = input_named(indexed(e.input, k));
    w.line("  " + value_text(p, n, w.units) + ",", comment_of(n, w.units));
  }
  w.line("]", "");
}

char code_of(const engine::Problem& p, const char* name) {
  const std::string t = p.text_of(name);
  // An empty text counts as a blank code, the character that stands for compound growth and for
  // remaining life with reliability.
  return t.empty() ? ' ' : t[0];
}

std::string one_char(char c) { return quoted(std::string(1, c)); }

}  // namespace

// Writes the tables the problem's shape has, in the order of the format. A code with its usual
// character becomes a word or is left out; another character is written as it stands, so that
// problem_from_toml_text restores the same columns. A problem the engine could not read is refused
// first, since its shape and values are needed throughout.
std::string toml_of(const engine::Problem& p, Units units) {
  if (!p.ok())
    throw std::runtime_error("it does not read as a problem, so it cannot be converted:\n" + p.read_failure()->message);
  const Shape s = p.shape();
  const bool analysis = s.pavement == engine::Pavement::Analysis;
  const bool rigid = s.pavement == engine::Pavement::Rigid;
  Writer w(units);
  // The problem number goes through quoted() even inside a comment: an unescaped line feed would
  // end the comment and turn the rest into TOML.
  w.raw("# TOLVAN problem " + quoted(trimmed(p.problem_number())) + ": " + s.name() +
        "\n# Each key is an input of the fixed-column input data file; its unit and meaning follow it.\n");
  // Has to come before the first table heading, because TOML assigns a key after a heading to that
  // table and read_units looks at the top level.
  if (units == Units::SI)
    w.raw("units = \"SI\"  # values in SI units, converted to the customary units of the fixed columns and rounded "
          "to what they hold\n");

  auto entries_of = [&](const char* table) {
    for (const Entry& e : keys().entries)
      if (std::string_view(e.table) == table && entry_in(e, s)) write_entry(w, p, e);
  };

  w.raw("\n[problem]\n");
  // The [problem] inputs are picked by position because the code keys stand between them. Entries
  // 0, 1 and 2 must therefore be its inputs, in this order; a fourth would need a line of its own,
  // as entries_of is not called for this table.
  write_entry(w, p, keys().entries[0]);
  write_entry(w, p, keys().entries[1]);
  w.line(std::string("pavement = \"") + (analysis ? "analysis" : rigid ? "rigid" : "flexible") + "\"",
         "# \"analysis\": the life-cycle cost of the analysis period alone; \"flexible\" or \"rigid\": a design");
  // Written when it differs from 'D', the value the reader assumes when the key is absent. The
  // pavement code below works the same way, with R or F as the assumed character.
  const char c1 = code_of(p, "CODE(1)");
  if (!analysis && c1 != 'D')
    w.line("analysis_code = " + one_char(c1), "# the analysis code as it stands (anything but \"A\": a design)");
  if (!analysis) {
    const char c2 = code_of(p, "CODE(2)");
    if (c2 != (rigid ? 'R' : 'F'))
      w.line("pavement_code = " + one_char(c2),
             "# the pavement code as it stands (\"R\": rigid, anything else: flexible)");
  }
  write_entry(w, p, keys().entries[2]);

  w.raw("\n[roadway]\n");
  entries_of("roadway");
  w.raw("\n[roadbed]\n");
  entries_of("roadbed");
  if (!analysis) {
    w.raw("\n[design]\n");
    entries_of("design");
    w.raw("\n[traffic]\n");
    const char c4 = code_of(p, "CODE(4)");
    w.line("growth = " + (c4 == 'S' ? std::string("\"simple\"") : c4 == ' ' ? std::string("\"compound\"") : one_char(c4)),
           c4 == 'S' || c4 == ' ' ? "# \"simple\" or \"compound\" traffic growth"
                                  : "# the growth code as it stands (\"S\": simple, anything else: compound)");
    entries_of("traffic");
  }
  if (s.pavement == engine::Pavement::Flexible) {
    // Finds the last layer with a text or a nonzero number. The position of a [[layer]] is its
    // number, so with layers 1 and 3 filled layer 2 is written too, blank. Starting from 1 gives
    // at least one table, which the reader requires.
    int last = 1;
    for (int k = 1; k <= kLayers; ++k)
      for (const Entry& e : keys().layer) {
        const NamedInput& n = input_named(indexed(e.input, k));
        if (n.kind == Kind::Text ? !trimmed(p.text_of(n.name)).empty() : p.value(n.name) != 0) last = k;
      }
    for (int k = 1; k <= last; ++k) {
      w.raw("\n[[layer]]  # layer " + std::to_string(k) + (k == 1 ? ", the surface" : "") + "\n");
      for (const Entry& e : keys().layer) {
        const NamedInput& n = input_named(indexed(e.input, k));
        w.line(std::string(e.key) + " = " + value_text(p, n, w.units), comment_of(n, w.units));
      }
    }
  }
  if (rigid) {
    w.raw("\n[rigid]\n");
    entries_of("rigid");
  }
  if (s.overlay != engine::OverlayKind::None) {
    w.raw("\n[overlay]\n");
    // The word is used when the character is the usual one for the overlay's kind. A flexible
    // overlay coded with something other than F keeps that character, and the reader takes
    // whatever is not R as flexible again.
    const char c3 = code_of(p, "CODE(3)");
    const bool r3 = s.overlay == engine::OverlayKind::Rigid;
    w.line("kind = " + (c3 == (r3 ? 'R' : 'F') ? std::string(r3 ? "\"rigid\"" : "\"flexible\"") : one_char(c3)),
           c3 == (r3 ? 'R' : 'F') ? "# \"flexible\" or \"rigid\" overlay"
                                  : "# the overlay code as it stands (\"R\": rigid, anything else: flexible)");
    // Two characters have words: X and the blank. Another one is passed through one_char and comes
    // back by way of code_key.
    const char c5 = code_of(p, "CODE(5)");
    w.line("remaining_life = " + (c5 == 'X'   ? std::string("\"without-reliability\"")
                                  : c5 == ' ' ? std::string("\"with-reliability\"")
                                              : one_char(c5)),
           c5 == 'X' || c5 == ' '
               ? "# traffic the existing pavement can carry: \"with-reliability\" or \"without-reliability\""
               : "# the remaining-life code as it stands (\"X\": without the reliability term)");
    entries_of("overlay");
  }
  w.raw("\n[costs]\n");
  entries_of("costs");
  return w.finish();
}

// Flattens the key table to one item per input. The last member is 0 for a single input, the index
// from 1 for an array element and the layer number for a layer key.
std::vector<TomlKey> toml_keys() {
  std::vector<TomlKey> out;
  const Keys& all = keys();
  for (const Entry& e : all.entries) {
    if (e.count == 1) out.push_back({e.table, e.key, e.input, 0});
    for (int k = 1; e.count > 1 && k <= e.count; ++k) out.push_back({e.table, e.key, indexed(e.input, k), k});
  }
  for (int k = 1; k <= kLayers; ++k)
    for (const Entry& e : all.layer) out.push_back({e.table, e.key, indexed(e.input, k), k});
  // Must follow the order of kCodeKeys, not the order of the code numbers: growth is fourth there
  // and pairs with CODE(4), kind is fifth and pairs with CODE(3).
  const char* const codes[] = {"", "CODE(1)", "CODE(2)", "CODE(4)", "CODE(3)", "CODE(5)"};
  for (std::size_t i = 0; i < std::size(kCodeKeys); ++i) out.push_back({kCodeKeys[i].table, kCodeKeys[i].key, codes[i], 0});
  return out;
}

// ------------------------------------------------------------- reading

namespace {

// Where a key stands, for messages.
struct Place {
  std::string table;  // "design", "layer 2"
  std::string key;
  // 0 when there is no line to point at, as for a missing table; fail() then leaves the number
  // out.
  int line = 0;
};

// Gathers column texts from the TOML document and remembers what it has looked at. The order of
// calls matters: read_units before a value is taken, then the codes and inputs, then
// refuse_the_rest, which treats a key not asked for as an error, then text(), and check() on the
// problem read back from that text. The document is held by reference and must outlive the reader.
class Reader {
 public:
  Reader(std::string file, const toml::table& doc) : file_(std::move(file)), doc_(doc) {}

  // The units the values are given in (`units = "SI"` at the top).
  void read_units() {
    const toml::node* u = doc_.get("units");
    // Without the key units_ keeps its default, the customary units.
    if (!u) return;
    const Place at{"", "units", line_of(*u)};
    const std::optional<Units> got = u->is_string() ? units_named(u->as_string()->get()) : std::nullopt;
    if (!got) fail(at, "is \"SI\" or \"customary\"");
    units_ = *got;
  }

  // Builds messages such as "p.toml:12: [design] ppfip: the key is missing"; an empty table or key
  // is left out. Since it does not return, callers go on to dereference what they have just
  // tested.
  [[noreturn]] void fail(const Place& at, const std::string& what) const {
    std::string m = file_;
    if (at.line > 0) m += ":" + std::to_string(at.line);
    m += ": ";
    if (!at.table.empty()) m += "[" + at.table + "]";
    if (!at.key.empty()) m += (at.table.empty() ? "" : " ") + at.key;
    throw std::runtime_error(m + ": " + what);
  }

  static int line_of(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

  const toml::table* table(std::string_view name, bool required) {
    const toml::node* n = doc_.get(name);
    if (!n) {
      if (required) fail({std::string(name), "", 0}, "the table is missing");
      return nullptr;
    }
    if (!n->is_table()) fail({std::string(name), "", line_of(*n)}, "is not a table");
    return n->as_table();
  }

  // The node of a key, or nullptr when it is missing and optional.
  const toml::node* node(const toml::table* t, const std::string& table, const std::string& key, bool required) {
    const toml::node* n = t ? t->get(key) : nullptr;
    // Asking for a key is what marks it as used, so optional keys must be looked up through here
    // as well, or unused_keys refuses them when present. The table's address in the document
    // identifies it, which keeps two [[layer]] tables apart.
    used_[t].insert(key);
    // A missing key has no line of its own, so the message points at its table.
    if (!n && required) fail({table, key, t ? line_of(*t) : 0}, "the key is missing");
    return n;
  }

  // A text in quotes, or { bytes = [...] } for bytes that are not UTF-8.
  std::string string_of(const toml::node& n, const Place& at) {
    // The table must hold bytes and nothing else; with a second key it falls through to the
    // message that a text is needed.
    if (const toml::table* t = n.as_table(); t && t->size() == 1 && t->get_as<toml::array>("bytes")) {
      std::string s;
      for (const toml::node& b : *t->get_as<toml::array>("bytes")) {
        const std::optional<std::int64_t> v = b.value<std::int64_t>();
        // is_integer is tested as well because toml++'s value() also converts where nothing is
        // lost, so 76.0 would otherwise pass as 76.
        if (!b.is_integer() || !v || *v < 0 || *v > 255) fail(at, "bytes = [...] holds whole numbers from 0 to 255");
        s += static_cast<char>(static_cast<unsigned char>(*v));
      }
      return s;
    }
    if (!n.is_string()) fail(at, std::string("a text in quotes is needed, not ") + type_name(n));
    return std::string(n.as_string()->get());
  }

  static const char* type_name(const toml::node& n) {
    switch (n.type()) {
      case toml::node_type::string: return "a text";
      case toml::node_type::integer: return "a whole number";
      case toml::node_type::floating_point: return "a number";
      case toml::node_type::boolean: return "true or false";
      case toml::node_type::array: return "an array";
      case toml::node_type::table: return "a table";
      default: return "a date or time";
    }
  }

  // A value into the columns of its input.
  // `exact`: the number must read back from the columns as given (else it
  // is rounded to what they hold: a value worked out, not given).
  void value(const NamedInput& n, const toml::node& v, const Place& at, bool exact = true) {
    places_[std::string(n.name)] = at;
    std::string field;
    if (n.kind == Kind::Text) {
      const std::string s = string_of(v, at);
      // The width is counted in bytes, as the columns are: a character of two UTF-8 bytes takes
      // two of them.
      if (s.size() > static_cast<std::size_t>(n.width))
        fail(at, "\"" + s + "\" is longer than its " + std::to_string(n.width) + " columns");
      // A CR or LF alone is part of a record; CR LF would end it, code 26
      // the file.
      if (s.find("\r\n") != std::string::npos) fail(at, "a text cannot hold a line end (CR LF)");
      if (s.find('\x1a') != std::string::npos) fail(at, "a text cannot hold code 26, which ends the file");
      field = s;
      field.resize(static_cast<std::size_t>(n.width), ' ');
    } else if (n.kind == Kind::Integer) {
      if (!v.is_integer()) fail(at, std::string("a whole number is needed, not ") + type_name(v));
      const auto t = engine::field_text(n, static_cast<double>(v.as_integer()->get()));
      if (!t) fail(at, std::to_string(v.as_integer()->get()) + " does not fit its " + std::to_string(n.width) + " columns");
      field = *t;
    } else {
      double d = 0;
      if (v.is_integer()) d = static_cast<double>(v.as_integer()->get());
      else if (v.is_floating_point()) d = v.as_floating_point()->get();
      else fail(at, std::string("a number is needed, not ") + type_name(v));
      // An SI value is converted, rounded to a 32-bit real and then to what
      // the columns hold.
      if (units_ == Units::SI && conversion_of(n.unit)) {
        // From here on the number is a computed one: it may be rounded to the columns, and check()
        // does not compare it with what was given.
        d = static_cast<double>(from_si(d, n.unit));
        exact = false;
      }
      // The columns hold no negative zero: -0.0 is written as 0.
      const float f = d == 0 ? 0.0f : static_cast<float>(d);
      std::optional<std::string> t;
      // TOML also has inf and nan, and a large double may exceed a 32-bit real; these leave t
      // empty and end in the message below.
      if (std::isfinite(f)) t = engine::field_text(n, f);
      // A value worked out is written as the value its columns hold: 12.000001
      // ft is 12 in five columns, written "12" as the problem converted back
      // writes it, not "12.00".
      if (t && !exact) {
        // Formats twice: the first text is read back to find the value the columns hold, and that
        // value is formatted afresh.
        const float held = std::strtof(t->c_str(), nullptr);
        if (std::isfinite(held)) t = engine::field_text(n, held);
      }
      if (!t)
        fail(at, (exact ? toml_real(d) : rough(d) + " " + std::string(n.unit)) + " does not fit its " +
                     std::to_string(n.width) + " columns");
      field = *t;
      // Kept for check(), which demands that the columns give back this very 32-bit value.
      if (exact) wanted_[std::string(n.name)] = f;
    }
    fields_.push_back({&n, field});
  }

  void code(const NamedInput& n, char c) { fields_.push_back({&n, std::string(1, c)}); }

  // A code key: one of the words, or one character as it stands.
  char code_key(const toml::table* t, const char* table, const char* key, const NamedInput& n,
                std::initializer_list<std::pair<const char*, char>> words) {
    const toml::node* v = node(t, table, key, true);
    const Place at{table, key, line_of(*v)};
    const std::string s = string_of(*v, at);
    places_[std::string(n.name)] = at;
    for (const auto& [word, c] : words)
      if (s == word) return c;
    // Tried after the words and counted in bytes. A code byte of 233 is not UTF-8 by itself; it
    // arrives as { bytes = [233] }, which string_of has already turned into one character.
    if (s.size() == 1) return s[0];
    std::string list;
    for (const auto& [word, c] : words) list += (list.empty() ? "\"" : ", \"") + std::string(word) + "\"";
    fail(at, "\"" + s + "\" is not one of " + list + " (or one character, the code as it stands)");
  }

  void entry(const toml::table* t, const Entry& e) {
    // A count given by aadt replaces the esal0 key, so that key is not looked up as required.
    // Without aadt the usual path applies, and esal0 must be there.
    if (std::string_view(e.input) == "ESAL0" && t && t->get("aadt")) return esal0_from_count(*t);
    const toml::node* v = node(t, e.table, e.key, true);
    const Place at{e.table, e.key, line_of(*v)};
    if (e.count == 1) return value(input_named(e.input), *v, at);
    if (!v->is_array()) fail(at, std::string("an array is needed, not ") + type_name(*v));
    const toml::array& a = *v->as_array();
    const bool moduli = e.input == "RMOD";
    // RMOD may be shorter than its count, other arrays must match it exactly. Too many values are
    // refused in both cases.
    if (a.size() > static_cast<std::size_t>(e.count) || (!moduli && a.size() != static_cast<std::size_t>(e.count)))
      fail(at, "holds " + std::to_string(a.size()) + " values, not " + (moduli ? "at most " : "") +
                   std::to_string(e.count));
    for (int k = 1; k <= e.count; ++k) {
      const NamedInput& n = input_named(indexed(e.input, k));
      if (static_cast<std::size_t>(k) <= a.size()) {
        const toml::node& x = *a.get(static_cast<std::size_t>(k - 1));
        value(n, x, {e.table, std::string(e.key) + "[" + std::to_string(k) + "]", line_of(x)});
      } else {
        // Filled in explicitly so that the columns of the absent seasons are set too; the place is
        // the whole array, as there is no element to point at.
        value(n, toml::value<double>(0.0), at);  // the seasons not given are zero
      }
    }
  }

  // ESAL0 worked out from the traffic count, rounded to its columns.
  void esal0_from_count(const toml::table& t) {
    // Refused instead of ranking one above the other, since the two could disagree.
    if (const toml::node* e = t.get("esal0"))
      fail({"traffic", "esal0", line_of(*e)},
           "give either esal0 or the traffic count (aadt, truck_percent, truck_factor), not both");
    TrafficCount c;
    for (const char* k : kCountKeys) {
      const bool optional = std::string_view(k) == "days_per_year";
      // Goes through node() so that the count keys are marked as used; days_per_year is the one
      // that may be absent, in which case c keeps its initial value for it.
      const toml::node* v = node(&t, "traffic", k, !optional);
      if (!v) continue;
      const Place at{"traffic", k, line_of(*v)};
      if (!v->is_integer() && !v->is_floating_point()) fail(at, std::string("a number is needed, not ") + type_name(*v));
      set_count(c, k, v->is_integer() ? static_cast<double>(v->as_integer()->get()) : v->as_floating_point()->get());
    }
    const Place at{"traffic", "aadt", line_of(*t.get("aadt"))};
    if (const auto why = count_misfit(c)) fail(at, *why);
    const long double esal0 = esal0_of(c);
    const NamedInput& n = input_named("ESAL0");
    // Tested here, ahead of value(), so that the message can say the number was worked out from
    // the count and point at aadt.
    if (!engine::field_text(n, static_cast<double>(esal0)))
      fail(at, "the ESAL0 it gives, " + rough(static_cast<double>(esal0)) + ", does not fit its " +
                   std::to_string(n.width) + " columns");
    // Passed as not exact: the product is rounded to what the columns hold and is not compared
    // afterwards.
    value(n, toml::value<double>(static_cast<double>(esal0)), at, false);
  }

  // Keys and tables that no part of this problem reads.
  void refuse_the_rest(const Shape& s) {
    for (auto&& [k, v] : doc_) {
      const std::string name(k.str());
      const Place at{"", name, static_cast<int>(k.source().begin.line)};
      if (name == "units") continue;
      bool known = false;
      for (const char* t : kTables) known = known || name == t;
      if (!known) fail(at, unknown_table_message(name));
      // Tested ahead of the general message: a design can have an overlay, and the user needs to
      // know which two periods rule it out. For an analysis the general message is the right one.
      if (name == "overlay" && s.pavement != engine::Pavement::Analysis && s.overlay == engine::OverlayKind::None)
        fail({name, "", at.line}, no_overlay_message(s));
      if (!table_in(name, s)) fail({name, "", at.line}, "is not part of a " + s.name() + " problem");
    }
    // The first pass has shown that each table here belongs to the shape, so the reading before it
    // has already checked its type. The dereferences of as_array() and as_table() rest on that.
    for (auto&& [k, v] : doc_) {
      const std::string name(k.str());
      if (name == "units") continue;
      if (name == "layer") {
        int k2 = 0;
        for (const toml::node& x : *v.as_array()) unused_keys(*x.as_table(), "layer " + std::to_string(++k2), s);
      } else {
        unused_keys(*v.as_table(), name, s);
      }
    }
  }

  void unused_keys(const toml::table& t, const std::string& table, const Shape& s) {
    const auto& used = used_[&t];
    for (auto&& [k, v] : t) {
      const std::string key(k.str());
      if (used.count(key)) continue;
      const Place at{table, key, static_cast<int>(k.source().begin.line)};
      // Tells a key that exists in the format but not for this shape from one the format does not
      // know, which gets its own message below.
      for (const Entry& e : keys().entries)
        if (key == e.key && table == e.table) fail(at, "is not part of a " + s.name() + " problem");
      for (const CodeKey& c : kCodeKeys)
        if (key == c.key && table == c.table) fail(at, "is not part of a " + s.name() + " problem");
      fail(at, unknown_key_message(table, key));
    }
  }

  // The records of the fixed-column file.
  std::string text(const Shape& s) const {
    std::vector<std::string> recs(static_cast<std::size_t>(engine::records_needed(s)));
    for (const auto& [n, field] : fields_) {
      const int r = engine::record_of(*n, s);
      std::string& rec = recs[static_cast<std::size_t>(r - 1)];
      const std::size_t end = static_cast<std::size_t>(n->first_column - 1 + n->width);
      if (rec.size() < end) rec.resize(end, ' ');
      rec.replace(static_cast<std::size_t>(n->first_column - 1), field.size(), field);
    }
    std::string t;
    for (const std::string& r : recs) {
      t += trimmed(r);
      t += "\r\n";
    }
    return t;
  }

  // Every real reads back from its columns to the value given.
  void check(const engine::Problem& p) const {
    for (const auto& [name, f] : wanted_) {
      const float got = static_cast<float>(p.value(name));
      if (std::memcmp(&got, &f, sizeof f) != 0) {
        const NamedInput& n = input_named(name);
        fail(places_.at(name), toml_real(f) + " does not fit its " + std::to_string(n.width) +
                                   " columns (they would hold " + toml_real(got) + ")");
      }
    }
  }

  const Place& place(const std::string& name) const { return places_.at(name); }

  // Why a design problem has no [overlay]: its initial performance period
  // reaches the analysis period.
  std::string no_overlay_message(const Shape& s) const {
    const bool rigid = s.pavement == engine::Pavement::Rigid;
    // Reads the document directly, for the message alone; a period that is not a number shows as
    // "?".
    const toml::node* pp = doc_.at_path(rigid ? "design.pprip" : "design.ppfip").node();
    const toml::node* per = doc_.at_path("problem.period").node();
    const auto text = [](const toml::node* n) {
      if (n && n->is_integer()) return std::to_string(n->as_integer()->get());
      if (n && n->is_floating_point()) return toml_real(n->as_floating_point()->get());
      return std::string("?");
    };
    return std::string("no overlay follows: the initial performance period (") + (rigid ? "pprip" : "ppfip") + " = " +
           text(pp) + " years) reaches the analysis period (period = " + text(per) +
           " years), so [overlay] is not read; remove it, or give a performance period shorter than the analysis "
           "period for an overlay";
  }

 private:
  std::string file_;
  const toml::table& doc_;
  // Keyed by the address of the table inside doc_, so the document must not be moved or changed
  // while the reader is in use.
  std::map<const toml::table*, std::set<std::string>> used_;
  // One item per input, in reading order, with the text for its columns; text() places them.
  std::vector<std::pair<const NamedInput*, std::string>> fields_;
  std::map<std::string, float> wanted_;
  std::map<std::string, Place> places_;
  Units units_ = Units::Customary;
};

}  // namespace

// Settles the shape first, from the pavement word and the two periods, because the shape decides
// which keys are required and on which record each input lies. Then it reads the inputs, refuses
// leftovers, builds the columns and has the engine read them. The result is compared with the TOML
// values and with the expected shape before it is returned.
engine::Problem problem_from_toml_text(const std::string& text, const std::string& file) {
  toml::table doc;
  try {
    doc = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    // Brings syntax errors into the same "file:line: message" form that Reader::fail uses, and to
    // the same exception type.
    throw std::runtime_error(file + ":" + std::to_string(e.source().begin.line) + ": " +
                             std::string(e.description()));
  }
  Reader r(file, doc);
  r.read_units();
  Shape s;
  const toml::table* problem = r.table("problem", true);
  const char pav = r.code_key(problem, "problem", "pavement", input_named("CODE(1)"),
                              {{"analysis", 'A'}, {"flexible", 'F'}, {"rigid", 'R'}});
  // code_key also lets a single character through, so "X" would get this far; the letters A, F and
  // R pass like their words.
  if (pav != 'A' && pav != 'F' && pav != 'R') {
    const toml::node* v = problem->get("pavement");
    r.fail({"problem", "pavement", Reader::line_of(*v)}, "is \"analysis\", \"flexible\" or \"rigid\"");
  }
  s.pavement = pav == 'A' ? engine::Pavement::Analysis : pav == 'R' ? engine::Pavement::Rigid : engine::Pavement::Flexible;
  if (s.pavement == engine::Pavement::Analysis) {
    r.code(input_named("CODE(1)"), 'A');
  } else {
    // The usual characters, which toml_of leaves out: D for a design, and the pavement's own
    // letter.
    char c1 = 'D', c2 = pav;
    if (const toml::node* v = r.node(problem, "problem", "analysis_code", false)) {
      const Place at{"problem", "analysis_code", Reader::line_of(*v)};
      const std::string t = r.string_of(*v, at);
      // An A here would make the columns read as an analysis although the pavement word says
      // design.
      if (t.size() != 1 || t == "A") r.fail(at, "is one character other than \"A\" (\"A\" is pavement = \"analysis\")");
      c1 = t[0];
    }
    if (const toml::node* v = r.node(problem, "problem", "pavement_code", false)) {
      const Place at{"problem", "pavement_code", Reader::line_of(*v)};
      const std::string t = r.string_of(*v, at);
      // Both sides must agree on rigid: "X" with a flexible pavement passes (false, false), "R"
      // with flexible or "X" with rigid does not.
      if (t.size() != 1 || (t == "R") != (pav == 'R'))
        r.fail(at, "is one character, \"R\" exactly when pavement = \"rigid\"");
      c2 = t[0];
    }
    r.code(input_named("CODE(1)"), c1);
    r.code(input_named("CODE(2)"), c2);
    // The overlay follows when the initial performance period is shorter
    // than the analysis period.
    const toml::table* design = r.table("design", true);
    const char* pp = pav == 'R' ? "pprip" : "ppfip";
    const toml::node* per = r.node(problem, "problem", "period", true);
    const toml::node* ppn = r.node(design, "design", pp, true);
    const auto number_of = [](const toml::node* n) -> std::optional<float> {
      if (n->is_integer()) return static_cast<float>(n->as_integer()->get());
      if (n->is_floating_point()) return static_cast<float>(n->as_floating_point()->get());
      return std::nullopt;
    };
    // Either is empty when the value is not a number. The overlay is then left out for the moment,
    // and the wrong type is reported when the inputs are read below.
    const auto a = number_of(per), b = number_of(ppn);
    // Strictly shorter: a performance period of 15 in an analysis period of 20 needs [overlay],
    // one of 20 does not, and an [overlay] given then is refused.
    if (a && b && *b < *a) {
      const toml::table* overlay = r.table("overlay", true);
      const char c3 = r.code_key(overlay, "overlay", "kind", input_named("CODE(3)"), {{"flexible", 'F'}, {"rigid", 'R'}});
      const char c5 = r.code_key(overlay, "overlay", "remaining_life", input_named("CODE(5)"),
                                 {{"with-reliability", ' '}, {"without-reliability", 'X'}});
      s.overlay = c3 == 'R' ? engine::OverlayKind::Rigid : engine::OverlayKind::Flexible;
      r.code(input_named("CODE(3)"), c3);
      r.code(input_named("CODE(5)"), c5);
    }
    const toml::table* traffic = r.table("traffic", true);
    r.code(input_named("CODE(4)"),
           r.code_key(traffic, "traffic", "growth", input_named("CODE(4)"), {{"simple", 'S'}, {"compound", ' '}}));
  }

  // Reads the period and the performance period a second time, now into their columns; above they
  // served to find the shape.
  for (const Entry& e : keys().entries)
    if (entry_in(e, s)) r.entry(r.table(e.table, true), e);
  if (s.pavement == engine::Pavement::Flexible) {
    const toml::node* v = doc.get("layer");
    if (!v) r.fail({"layer", "", 0}, "a flexible pavement needs at least one [[layer]]");
    if (!v->is_array_of_tables()) r.fail({"layer", "", Reader::line_of(*v)}, "is written [[layer]], one per layer");
    const toml::array& layers = *v->as_array();
    // Index 5 is the sixth layer, the first one too many, so the message points at its line.
    if (layers.size() > static_cast<std::size_t>(kLayers))
      r.fail({"layer", "", Reader::line_of(*layers.get(kLayers))}, "a pavement has at most 5 layers");
    for (int k = 1; k <= kLayers; ++k) {
      const std::string name = "layer " + std::to_string(k);
      const toml::table* t = static_cast<std::size_t>(k) <= layers.size() ? layers.get(static_cast<std::size_t>(k - 1))->as_table() : nullptr;
      for (const Entry& e : keys().layer) {
        const NamedInput& n = input_named(indexed(e.input, k));
        // Runs through the full number of layers even when fewer are given, so that the fields of
        // the absent ones are queued as blank text and zeros, with no line to report.
        if (!t) {
          // A layer not given: a blank record, no such layer.
          r.value(n, n.kind == Kind::Text ? static_cast<const toml::node&>(toml::value<std::string>(""))
                                          : static_cast<const toml::node&>(toml::value<double>(0.0)),
                  {name, e.key, 0});
          continue;
        }
        const toml::node* x = r.node(t, name, e.key, true);
        r.value(n, *x, {name, e.key, Reader::line_of(*x)});
      }
    }
  }
  // Placed after the last lookup and before the engine reads, so that a misspelled optional key is
  // reported by name instead of being ignored.
  r.refuse_the_rest(s);

  engine::Problem p = engine::Problem::read(r.text(s), std::filesystem::path(file).filename().string());
  if (!p.ok()) throw std::runtime_error(file + ": the problem does not read: " + p.read_failure()->message);
  // Comes before the shapes are compared, so a real input that its columns would alter is reported
  // at its line in the file.
  r.check(p);
  const Shape got = p.shape();
  // The shape was worked out here from words and periods, and the engine works it out from the
  // columns. A difference means the two sets of rules have drifted apart, not that the input is
  // wrong, hence the logic_error.
  if (got.pavement != s.pavement || got.overlay != s.overlay)
    throw std::logic_error(file + ": the columns read as a " + got.name() + " problem, not " + s.name());
  return p;
}

engine::Problem problem_from_toml(const std::filesystem::path& path) {
  // The full path goes into the messages, while the problem itself is named by the file name
  // alone.
  return problem_from_toml_text(read_file(path), path.string());
}

}  // namespace tolvan::app
