/*
 * Turns the spellings of an input's name into the engine's NamedInput or a part of the traffic
 * count, and works out the names, suggestions and shape texts shown to a reader. target_of_name
 * tries the count parts first and then input_of_name, which asks the engine before it compares
 * spellings of the TOML keys. value_by_name and the two change functions go through target_named,
 * which turns a miss into an InputError with suggestions. Names are worked out from the engine's
 * table at each call, so nothing here has to be kept in step with it.
 */
#include "app/core/input_names.h"

#include <algorithm>
#include <cctype>

#include "app/core/number.h"

namespace tolvan::app {

namespace {

bool same_text(std::string_view a, std::string_view b) { return lowered(a) == lowered(b); }

// The key as a name without its table: "moduli[3]", "layer[2].thspec".
std::string bare_name_of(const KeyOfInput& k) {
  // A layer's index belongs to the table, not the key, so this test comes before the one on the
  // index: THSPEC(2) must give layer[2].thspec, not thspec[2].
  if (k.table == "layer") return "layer[" + std::to_string(k.index) + "]." + k.key;
  if (k.index > 0) return k.key + "[" + std::to_string(k.index) + "]";
  return k.key;
}

// The key as a name. A key that is another input's name in another case
// ("growth", the code of GROWTH's growth) goes with its table.
std::string name_of(const KeyOfInput& k, const engine::NamedInput& input) {
  const std::string bare = bare_name_of(k);
  // Inputs are compared by address, so `input` must be the engine's own entry: a copy would pass
  // for another input and get its table in front.
  if (const engine::NamedInput* other = engine::find_input(bare); other && other != &input)
    return k.table + "." + bare;
  return bare;
}

// A name as the key table writes it: lower case, "[k]" for "(k)",
// "layer[k]." for "layerk." or "layer.k.".
std::string key_form(std::string_view name) {
  std::string n = lowered(name);
  for (char& c : n) {
    if (c == '(') c = '[';
    if (c == ')') c = ']';
  }
  // Both layer2.thspec and layer.2.thspec become layer[2].thspec. The size test keeps n[5] in
  // range, and a text without digits and then a point after "layer" falls through as it is.
  if (n.size() > 6 && n.rfind("layer", 0) == 0 && n[5] != '[') {
    std::size_t i = 5;
    if (n[i] == '.') ++i;
    std::size_t j = i;
    while (j < n.size() && std::isdigit(static_cast<unsigned char>(n[j]))) ++j;
    if (j > i && j < n.size() && n[j] == '.') return "layer[" + n.substr(i, j - i) + "]" + n.substr(j);
  }
  return n;
}

// Levenshtein distance kept in a single row: before pass i, row[j] is the cost of turning the
// first i - 1 characters of a into the first j of b. Case counts here, so closest_names lowers
// both texts first. "relib" and "reliab" are 1 apart.
std::size_t edits(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // The three choices are to take out a[i - 1] (row[j], still the old row), to put in b[j - 1]
      // (row[j - 1], already the new row), or to keep or change the character (diag, the old row's
      // cell that was overwritten one step ago).
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The part of a traffic count a name is ("aadt", "traffic.aadt"), or "".
std::string_view count_key_of(std::string_view name) {
  const std::string n = lowered(trim(name));
  // Gives back the constant key and not a view of the local n, which would dangle after the
  // return; NamedTarget holds on to this view.
  for (const char* k : kCountKeys)
    if (n == k || n == std::string("traffic.") + k) return k;
  return {};
}

// The engine's table must hold ESAL0, as the pointer is used without a test.
const engine::NamedInput& esal0() { return *engine::find_input("ESAL0"); }

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) { return edits(a, b); }

// Splits at the first point: "traffic.growth_rate" gives the table "traffic" and the key
// "growth_rate". Without a point, dot + 1 wraps to 0 and both parts are the whole text. The
// callers here test for an empty key first.
KeyOfInput toml_key_of(const engine::NamedInput& input) {
  const std::string_view full = input.key;
  const std::size_t dot = full.find('.');
  KeyOfInput k{std::string(full.substr(0, dot)), std::string(full.substr(dot + 1)), 0};
  const std::size_t open = input.name.find('(');
  // RMOD(3) gives 3, since stoi stops at the closing parenthesis. A code keeps index 0 even when
  // its name has a parenthesis.
  if (input.kind != engine::Kind::Code && open != std::string_view::npos)
    k.index = std::stoi(std::string(input.name.substr(open + 1)));
  return k;
}

std::string toml_name_of(const engine::NamedInput& input) {
  return input.key.empty() ? "" : name_of(toml_key_of(input), input);
}

std::vector<std::string> names_of(const engine::NamedInput& input) {
  std::vector<std::string> names{std::string(input.name)};
  const auto add = [&](std::string n) {
    if (std::none_of(names.begin(), names.end(), [&](const std::string& o) { return same_text(o, n); }))
      names.push_back(std::move(n));
  };
  if (input.key.empty()) return names;
  const KeyOfInput k = toml_key_of(input);
  add(name_of(k, input));
  // name_of may already have put the table in front, in which case add drops this second copy. A
  // layer's name carries its table already.
  if (k.table != "layer") add(k.table + "." + bare_name_of(k));
  return names;
}

// The order of the three tries decides clashes. The engine's own names win, so a key that is also
// another input's name is reached only with its table in front. The full keys must be compared
// before the last try, which would otherwise take such a "table.key" for the other input of that
// table.
const engine::NamedInput* input_of_name(std::string_view name) {
  if (const engine::NamedInput* n = engine::find_input(name)) return n;
  const std::string want = key_form(name);
  for (const engine::NamedInput& n : engine::named_inputs()) {
    if (n.key.empty()) continue;
    // Both sides pass through key_form, so neither case nor the style of brackets counts.
    for (const std::string& other : names_of(n))
      if (key_form(other) == want) return &n;
  }
  // A named input with its table in front: "design.reliab".
  if (const std::size_t dot = want.find('.'); dot != std::string::npos)
    if (const engine::NamedInput* n = engine::find_input(want.substr(dot + 1));
        n && !n->key.empty() && toml_key_of(*n).table == want.substr(0, dot) &&
        toml_name_of(*n).find('.') == std::string::npos)
      return n;
  return nullptr;
}

std::optional<NamedTarget> target_of_name(std::string_view name) {
  // For a count part the input is ESAL0 itself, so a caller must ask is_count() before it uses
  // `input`, or it would read or set ESAL0 directly.
  if (const std::string_view k = count_key_of(name); !k.empty()) return NamedTarget{&esal0(), k};
  if (const engine::NamedInput* n = input_of_name(trim(name))) return NamedTarget{n, {}};
  return std::nullopt;
}

std::string unknown_input_message(std::string_view name) {
  const std::string n = trim(name);
  return "there is no input named " + n + did_you_mean(n, known_input_names()) + " (tolvan inputs lists them)";
}

NamedTarget target_named(std::string_view name) {
  const std::optional<NamedTarget> t = target_of_name(name);
  if (!t) throw engine::InputError(std::string(name), unknown_input_message(name));
  return *t;
}

std::string no_count_message(std::string_view count_key) {
  return std::string(count_key) +
         " is part of a traffic count, and this problem gives ESAL0 itself (a TOML problem's [traffic] may give "
         "aadt, truck_percent and truck_factor instead)";
}

double value_by_name(const engine::Problem& p, const std::optional<TrafficCount>& count, std::string_view name) {
  const NamedTarget t = target_named(name);
  if (t.is_count()) {
    if (!count) throw engine::InputError(std::string(name), no_count_message(t.count_key));
    return count_value(*count, t.count_key);
  }
  return p.value(t.input->name);
}

engine::Problem::Change change_by_name(std::optional<TrafficCount>& count, std::string_view name, double value) {
  const NamedTarget t = target_named(name);
  if (!t.is_count()) return {std::string(t.input->name), value, {}};
  if (!count) throw engine::InputError(std::string(name), no_count_message(t.count_key));
  // The new value goes into a copy that replaces `count` only once count_misfit has passed it, so
  // a refused value leaves the caller's count as it was.
  TrafficCount c = *count;
  set_count(c, t.count_key, value);
  if (const auto why = count_misfit(c)) throw engine::InputError(std::string(t.count_key), *why);
  count = c;
  return {std::string(t.input->name), static_cast<double>(esal0_of(c)), {}};
}

engine::Problem::Change text_change_by_name(std::string_view name, std::string text) {
  const NamedTarget t = target_named(name);
  // Refused here because the target's input is ESAL0: the change would otherwise put the text
  // there.
  if (t.is_count())
    throw engine::InputError(std::string(name), std::string(t.count_key) + " is a number, not a text");
  return {std::string(t.input->name), std::nullopt, std::move(text)};
}

std::vector<std::string> closest_names(std::string_view name, std::span<const std::string> known, std::size_t most) {
  const std::string n = lowered(name);
  // Near enough: about one edit in three characters, at least two.
  const std::size_t limit = std::max<std::size_t>(2, n.size() / 3);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const std::string& k : known) {
    const std::size_t d = edits(n, lowered(k));
    // A distance equal to the longer length amounts to writing the whole name anew. Without the
    // second test "ab" would suggest "xy", 2 edits away and within the limit.
    if (d <= limit && d < std::max(n.size(), k.size())) near.emplace_back(d, k);
  }
  // The sort must be stable: among equal distances the order of `known` decides which spelling is
  // met first below, and only that one is kept.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& candidate : near) {
    const std::string& k = candidate.second;
    if (out.size() == most) break;
    // One spelling of a name: the first known (the TOML key before the
    // named input it is the same as in another case).
    if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return lowered(o) == lowered(k); }))
      out.push_back(k);
  }
  return out;
}

std::string did_you_mean(std::string_view name, std::span<const std::string> known) {
  const std::vector<std::string> near = closest_names(name, known);
  if (near.empty()) return "";
  std::string s = " (did you mean ";
  for (std::size_t i = 0; i < near.size(); ++i) {
    // Three names read "`a`, `b` or `c`", two read "`a` or `b`".
    if (i > 0) s += i + 1 == near.size() ? " or " : ", ";
    s += "`" + near[i] + "`";
  }
  return s + "?)";
}

std::vector<std::string> known_input_names() {
  std::vector<std::string> names;
  // An input without a key has "" as its TOML name and is left out here; the next loop adds it by
  // its engine name.
  for (const engine::NamedInput& n : engine::named_inputs())
    if (!n.key.empty()) names.push_back(toml_name_of(n));
  for (const engine::NamedInput& n : engine::named_inputs()) names.emplace_back(n.name);
  for (const char* k : kCountKeys) names.emplace_back(k);
  return names;
}

std::string code_letters(const engine::NamedInput& input) {
  const engine::CodeLetter& c = input.code;
  if (input.kind != engine::Kind::Code || c.letter == 0) return "";
  std::string s = "\"";
  s += c.letter;
  s.append("\": ").append(c.meaning).append("; anything else: ").append(c.otherwise);
  return s;
}

std::string shapes_of(const engine::NamedInput& input) {
  std::string s;
  const auto add = [&](unsigned bit, const char* name) {
    if (input.applies & bit) s += (s.empty() ? "" : ", ") + std::string(name);
  };
  add(engine::kAnalysis, "analysis");
  add(engine::kFlexible, "flexible");
  add(engine::kRigid, "rigid");
  // The whole mask is tested before the single bits, or an input of both overlays would be named
  // for the flexible one alone.
  if ((input.applies & engine::kOverlay) == engine::kOverlay) return s + " (with an overlay)";
  if (input.applies & engine::kFlexibleOverlay) return s + " (with a flexible overlay)";
  if (input.applies & engine::kRigidOverlay) return s + " (with a rigid overlay)";
  return s;
}

std::vector<engine::Shape> all_shapes() {
  using engine::OverlayKind;
  using engine::Pavement;
  // Only flexible on flexible comes with a second overlay, so the list has eight shapes and not
  // every combination of the fields.
  return {{Pavement::Analysis, OverlayKind::None, false},  {Pavement::Flexible, OverlayKind::None, false},
          {Pavement::Flexible, OverlayKind::Flexible, false}, {Pavement::Flexible, OverlayKind::Flexible, true},
          {Pavement::Flexible, OverlayKind::Rigid, false},  {Pavement::Rigid, OverlayKind::None, false},
          {Pavement::Rigid, OverlayKind::Flexible, false},  {Pavement::Rigid, OverlayKind::Rigid, false}};
}

std::optional<engine::Shape> shape_named(std::string_view name) {
  engine::Shape s;
  const std::string n = lowered(name);
  if (n == "analysis") return s;
  // Anything that does not begin with "rigid" counts as flexible for now. The exact comparisons
  // below still turn down a text such as "gravel", which ends as nullopt.
  s.pavement = n.rfind("rigid", 0) == 0 ? engine::Pavement::Rigid : engine::Pavement::Flexible;
  const std::string base = s.pavement == engine::Pavement::Rigid ? "rigid" : "flexible";
  if (n == base) return s;
  // The short form means an overlay of the pavement's own kind: "rigid-overlay" is rigid on rigid.
  if (n == base + "-overlay") {  // the shapes of `tolvan new`
    s.overlay = s.pavement == engine::Pavement::Rigid ? engine::OverlayKind::Rigid : engine::OverlayKind::Flexible;
    return s;
  }
  for (const char* o : {"+flexible-overlay", "+flexible-overlays", "+rigid-overlay"}) {
    if (n != base + o) continue;
    s.overlay = std::string_view(o).find("rigid") != std::string_view::npos ? engine::OverlayKind::Rigid
                                                                            : engine::OverlayKind::Flexible;
    s.second_overlay = std::string_view(o) == "+flexible-overlays";
    return s;
  }
  return std::nullopt;
}

}  // namespace tolvan::app
