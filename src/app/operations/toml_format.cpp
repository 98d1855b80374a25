/*
 * Folds the engine's named inputs into one table of keys, built on the first call of keys() and
 * shared from then on. The shape tests look entries up in it, and toml_keys() unfolds it again
 * into one row per input, adding the code keys, which the table leaves out. The remaining
 * functions turn code characters into words and numbers into text.
 */
#include "app/operations/toml_format.h"

#include <cstdio>

#include <stdexcept>

#include "app/operations/toml_problem.h"
#include "app/core/table.h"

namespace tolvan::app {

namespace toml_format {

namespace {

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
      // Layer 1 stands for every layer: its keys are kept once, and toml_keys() numbers them for
      // each of the kLayers.
      if (n.index == 1) k.layer.push_back(std::move(e));
    } else if (!all.empty() && all.back().table == e.table && all.back().key == e.key) {
      // Only neighbours merge, so an array's inputs must follow one another in the engine's list:
      // NAME(1), NAME(2), NAME(3) become one entry NAME with count 3.
      ++all.back().count;
    } else {
      all.push_back(std::move(e));
    }
  }
  // Regroups by kTables; an entry whose table is not listed there is dropped.
  for (const char* t : kTables)
    for (const Entry& e : all)
      if (e.table == t) k.entries.push_back(e);
  return k;
}

}  // namespace

const Keys& keys() {
  static const Keys k = make_keys();
  return k;
}

std::vector<CodeWord> code_words(const NamedInput& n) {
  std::vector<CodeWord> words;
  if (!n.code.otherwise_word.empty()) words.push_back({n.code.otherwise_word, n.code.otherwise_letter});
  if (!n.code.word.empty()) words.push_back({n.code.word, n.code.letter});
  return words;
}

std::string_view word_of(const NamedInput& n, char c) {
  for (const CodeWord& w : code_words(n))
    if (w.letter == c) return w.word;
  return {};
}

std::string indexed(const std::string& name, int k) { return name + "(" + std::to_string(k) + ")"; }

const NamedInput& input_named(const std::string& name) {
  const NamedInput* n = engine::find_input(name);
  if (!n) throw std::logic_error("no input " + name);
  return *n;
}

bool part_of(const NamedInput& n, const Shape& s) { return engine::record_of(n, s) != 0; }

bool entry_in(const Entry& e, const Shape& s) {
  // An array is judged by its first element alone.
  return part_of(input_named(e.count > 1 ? indexed(e.input, 1) : e.input), s);
}

bool table_in(std::string_view t, const Shape& s) {
  // Layer keys are not among the entries, so the loop below would never find this table.
  if (t == "layer") return s.pavement == engine::Pavement::Flexible;
  for (const Entry& e : keys().entries)
    if (t == e.table && entry_in(e, s)) return true;
  return false;
}
std::string toml_real(double v) {
  std::string s = number_cell(static_cast<float>(v));
  // "12" becomes "12.0"; an exponent, "inf" or "nan" already marks a float.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string rough(double v) {
  // Seven significant digits: a converted value's last digits are noise,
  // and one beyond the 32-bit range still has a size to show.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

}  // namespace toml_format

using namespace toml_format;

std::vector<TomlKey> toml_keys() {
  std::vector<TomlKey> out;
  const Keys& all = keys();
  for (const Entry& e : all.entries) {
    if (e.count == 1) out.push_back({e.table, e.key, e.input, 0});
    for (int k = 1; e.count > 1 && k <= e.count; ++k) out.push_back({e.table, e.key, indexed(e.input, k), k});
  }
  for (int k = 1; k <= kLayers; ++k)
    for (const Entry& e : all.layer) out.push_back({e.table, e.key, indexed(e.input, k), k});
  // Paired by position with kCodeKeys, hence CODE(4) for growth before CODE(3) for kind; pavement
  // holds no input.
  const char* const codes[] = {"", "CODE(1)", "CODE(2)", "CODE(4)", "CODE(3)", "CODE(5)"};
  for (std::size_t i = 0; i < std::size(kCodeKeys); ++i) out.push_back({kCodeKeys[i].table, kCodeKeys[i].key, codes[i], 0});
  return out;
}

}  // namespace tolvan::app
