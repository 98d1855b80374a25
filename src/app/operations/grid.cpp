/*
 * Turns --vary options into a grid of variants and writes a variant's values into a problem.
 * make_grid parses each option, converts SI values, then binds the target to the base problem,
 * which checks the values and notes how each is stored. Grid derives the values of a variant from
 * its number alone, and apply_settings writes them. A target is a part of the traffic count
 * (`count_key_` and `input_` set), a named input (`input_` only) or the RMOD factor (neither), so
 * methods must rule out the count key before treating `input_` as the thing varied. Binding comes
 * before misfit and apply, which use the count or moduli it keeps.
 */
#include "app/operations/grid.h"

#include "app/operations/input_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tolvan::app {

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for the negative values
// that bytes beyond ASCII have where char is signed.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// std::from_chars takes no leading plus, so it is stepped over. The end pointer must reach the end
// of the text, which refuses "12x", and the finite test refuses "inf" and "nan", which from_chars
// accepts.
double parse_number(std::string_view text, const std::string& option) {
  const std::string t = trim(text);
  double v = 0;
  const char* first = t.data();
  if (!t.empty() && t[0] == '+') ++first;
  const auto r = std::from_chars(first, t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
    throw std::runtime_error("--vary " + option + ": \"" + t + "\" is not a number");
  return v;
}

// The lookup result is dereferenced unchecked, so `k` must be a season number that the engine's
// table has.
const engine::NamedInput& rmod(int k) {
  return *engine::find_input("RMOD(" + std::to_string(k) + ")");
}

}  // namespace


// RMOD is recognised before the table is searched and returned as an empty target, since a null
// `input_` is what marks the factor. A part of the traffic count returns before the check of the
// input's kind.
Target Target::parse(std::string_view name) {
  Target t;
  const std::string n = upper(trim(name));
  if (n == "RMOD" || n == "MODULI") return t;
  const std::optional<NamedTarget> named = target_of_name(name);
  if (!named) {
    std::vector<std::string> known = known_input_names();
    known.emplace_back("RMOD");
    throw std::runtime_error("there is no input named " + trim(name) + did_you_mean(trim(name), known) +
                             " (tolvan inputs lists them; RMOD alone scales every season's modulus)");
  }
  t.input_ = named->input;
  if (named->is_count()) {
    t.count_key_ = std::string(named->count_key);
    return t;
  }
  if (t.input_->kind != engine::Kind::Real && t.input_->kind != engine::Kind::Integer)
    throw std::runtime_error(std::string(t.input_->name) + " is a text or code, not a number: it cannot be varied");
  return t;
}

// A part of the traffic count passes through both of the first blocks: it needs the count, and its
// `input_`, ESAL0, must be part of the problem. Only the factor reaches the moduli.
void Target::bind(const engine::Problem& base, const std::optional<TrafficCount>& count) {
  if (!count_key_.empty()) {
    if (!count) throw std::runtime_error(no_count_message(count_key_));
    count_ = count;
  }
  if (input_) {
    if (base.record_of(*input_) == 0)
      throw std::runtime_error(std::string(input_->name) + " is not part of this problem (" + base.shape().name() +
                               ")");
    // A copy, so the target does not depend on the lifetime of `base`; copies of the target share
    // it, which is why it is const.
    base_ = std::make_shared<const engine::Problem>(base);
    return;
  }
  moduli_.clear();
  // Seasons end at the first zero modulus, so a number after a gap is not scaled. Clearing the
  // list first lets a target be bound again.
  for (int k = 1; k <= 24; ++k) {
    const double m = base.value(rmod(k).name);
    if (m == 0) break;
    moduli_.push_back(m);
  }
  if (moduli_.empty()) throw std::runtime_error("RMOD: the problem has no season with a roadbed modulus");
}

std::string Target::name() const {
  if (!count_key_.empty()) return count_key_;
  return input_ ? std::string(input_->name) : "RMOD";
}


std::string Target::column() const {
  if (!count_key_.empty()) return count_key_ + " (" + count_unit(count_key_) + ")";
  if (!input_) return "RMOD factor";
  std::string c(input_->name);
  if (!input_->unit.empty()) c += " (" + std::string(input_->unit) + ")";
  return c;
}

std::string Target::axis_label() const {
  if (!count_key_.empty())
    return std::string(count_meaning(count_key_)) + " " + count_key_ + " (" + count_unit(count_key_) + ")";
  if (!input_) return "factor on the roadbed moduli of all seasons RMOD";
  std::string m(input_->meaning);
  // The chart label keeps the meaning only up to its first " (", as the unit is added in
  // parentheses below.
  if (const auto paren = m.find(" ("); paren != std::string::npos) m.erase(paren);
  std::string c = m + " " + std::string(input_->name);
  if (!input_->unit.empty()) c += " (" + std::string(input_->unit) + ")";
  return c;
}

// A part of the traffic count has ESAL0 as its `input_`, so it is excluded explicitly rather than
// judged by ESAL0's unit and kind.
bool Target::whole() const { return input_ && count_key_.empty() && (input_->unit == "years" || input_->kind == engine::Kind::Integer); }

namespace {

// Why the value cannot go into the input's columns: no text of that width
// holds it, or the only text that does has lost it (a value too small for
// the columns would be written as zero).
std::optional<std::string> field_misfit(const engine::NamedInput& n, double value) {
  // Both ends are inclusive: first column 18 and width 8 give 18-25.
  const std::string columns =
      "columns " + std::to_string(n.first_column) + "-" + std::to_string(n.first_column + n.width - 1);
  const auto text = engine::field_text(n, value);
  if (!text) return "does not fit " + columns + (n.kind == engine::Kind::Integer ? " as a whole number" : "");
  // Only the digits before the exponent are searched; otherwise the 5 of a text such as "0.0E-5"
  // would pass for a value that is not zero.
  const std::string mantissa = text->substr(0, text->find_first_of("Ee"));
  if (value != 0 && mantissa.find_first_of("123456789") == std::string::npos)
    return "does not fit " + columns + " (it would be written as zero)";
  return std::nullopt;
}

}  // namespace

// A part of the traffic count is tested twice: the changed count itself, then the ESAL0 worked out
// from it against its columns. The factor is tested against every season and the first modulus
// that does not fit is reported.
std::optional<std::string> Target::misfit(double value) const {
  if (!count_key_.empty()) {
    TrafficCount c = *count_;
    set_count(c, count_key_, value);
    if (auto why = count_misfit(c)) return why;
    const double e = static_cast<double>(esal0_of(c));
    if (auto why = field_misfit(*input_, e))
      return count_key_ + " = " + number_text(value) + ": ESAL0 = " + number_text(e) + " " + *why;
    return std::nullopt;
  }
  if (input_) {
    if (auto why = field_misfit(*input_, value)) return std::string(input_->name) + " = " + number_text(value) + " " + *why;
    return std::nullopt;
  }
  // Written as a negation so that NaN is refused too.
  if (!(value > 0)) return "RMOD factor " + number_text(value) + " is not positive";
  for (std::size_t k = 0; k < moduli_.size(); ++k) {
    const engine::NamedInput& n = rmod(static_cast<int>(k + 1));
    if (auto why = field_misfit(n, value * moduli_[k]))
      return "RMOD factor " + number_text(value) + ": " + std::string(n.name) + " = " +
             number_text(value * moduli_[k]) + " " + *why;
  }
  return std::nullopt;
}



// Works from what bind kept, not from what `p` holds: the count is changed in a copy and the
// factor multiplies the base moduli. Applying 1.1 twice therefore gives 1.1 times the base, not
// 1.21.
void Target::apply(engine::Problem& p, double value) const {
  if (!count_key_.empty()) {
    // ESAL0 follows the count, rounded to its columns.
    TrafficCount c = *count_;
    set_count(c, count_key_, value);
    if (auto why = count_misfit(c)) throw engine::InputError(count_key_, *why);
    p.set(input_->name, static_cast<double>(esal0_of(c)));
    return;
  }
  if (input_) {
    p.set(input_->name, value);
    return;
  }
  // Each season's set refuses a modulus its columns cannot hold.
  if (!(value > 0)) throw engine::InputError("RMOD", "RMOD factor " + number_text(value) + " is not positive");
  // One season at a time: each is a number in its columns that decides
  // nothing about the records read, which the problem writes in place.
  for (std::size_t k = 0; k < moduli_.size(); ++k) p.set(rmod(static_cast<int>(k + 1)).name, value * moduli_[k]);
}

double Target::value_in(const engine::Problem& p) const {
  if (!count_key_.empty()) return count_value(*count_, count_key_);
  return p.value(name());
}

bool Target::is_part(const engine::Problem& p) const { return !input_ || p.record_of(*input_) != 0; }

// Reads the value back from `p`, so it must already have been applied there if the input is part
// of `p`. Otherwise it is written into a copy of the bound problem and read back from that.
double Target::stored_in(const engine::Problem& p, double value) const {
  if (!input_ || !count_key_.empty()) return value;
  if (is_part(p)) return p.value(input_->name);
  // Not read in this variant: what its columns read as in the problem
  // where it is part.
  if (!base_) return value;
  engine::Problem probe = *base_;
  probe.set(input_->name, value);
  return probe.value(input_->name);
}

std::string Target::cell(double stored) const {
  if (!input_ || !count_key_.empty()) return number_text(stored);
  // Narrowed to float first, because a 32-bit 0.1 widened to double would otherwise show as
  // 0.10000000149.
  return number_cell(static_cast<float>(stored));
}

// A colon anywhere after the first equals sign selects the range form. Nothing is checked against
// a problem here, and `stored` stays empty until bind_vary.
Vary parse_vary(std::string_view option) {
  const std::string opt(option);
  const std::size_t eq = opt.find('=');
  if (eq == std::string::npos)
    throw std::runtime_error("--vary " + opt + ": give NAME=FROM:TO:COUNT or NAME=v1,v2,...");
  Vary v{Target::parse(opt.substr(0, eq)), {}, {}};
  const std::string rest = opt.substr(eq + 1);
  if (rest.find(':') != std::string::npos) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The last piece is kept before the loop ends, so "1:2:" yields three parts and the empty one
    // is refused as not a number.
    for (;;) {
      const std::size_t c = rest.find(':', at);
      parts.push_back(rest.substr(at, c == std::string::npos ? std::string::npos : c - at));
      if (c == std::string::npos) break;
      at = c + 1;
    }
    if (parts.size() != 3) throw std::runtime_error("--vary " + opt + ": a range is FROM:TO:COUNT");
    const double from = parse_number(parts[0], opt);
    const double to = parse_number(parts[1], opt);
    const double count = parse_number(parts[2], opt);
    // The bounds are tested while the count is still a double, before the cast to an integer that
    // could not hold every double.
    if (count < 1 || count != std::floor(count) || count > 1e6)
      throw std::runtime_error("--vary " + opt + ": COUNT must be a whole number from 1 to 1000000");
    const auto n = static_cast<std::size_t>(count);
    if (n == 1 && from != to) throw std::runtime_error("--vary " + opt + ": one value needs FROM equal to TO");
    // Between the ends as far apart as -1e308 and 1e308, whose difference
    // is no number, each value is a weighted mean of the two.
    const bool wide = !std::isfinite(to - from);
    // The last value is `to` itself, free of rounding: 1:2:5 gives 1, 1.25, 1.5, 1.75 and 2. In
    // the wide case -1e308:1e308:3 has t = 0.5 in the middle and gives 0.
    for (std::size_t i = 0; i < n; ++i) {
      const double t = n == 1 ? 0 : static_cast<double>(i) / static_cast<double>(n - 1);
      v.values.push_back(n == 1       ? from
                         : i + 1 == n ? to
                         : wide       ? from * (1 - t) + to * t
                                      : from + (to - from) * static_cast<double>(i) / static_cast<double>(n - 1));
    }
  } else {
    std::size_t at = 0;
    for (;;) {
      const std::size_t c = rest.find(',', at);
      v.values.push_back(parse_number(rest.substr(at, c == std::string::npos ? std::string::npos : c - at), opt));
      if (c == std::string::npos) break;
      at = c + 1;
    }
  }
  return v;
}

// Binding comes first because misfit uses what it keeps. On return `stored` runs parallel to
// `values`, index by index.
void bind_vary(Vary& v, const engine::Problem& base, const std::optional<TrafficCount>& count) {
  v.target.bind(base, count);
  v.stored.clear();
  // Every value that does not fit is named at once, not only the first.
  std::vector<std::string> misfits;
  for (double x : v.values)
    if (auto why = v.target.misfit(x)) misfits.push_back(*why);
  if (!misfits.empty()) {
    std::string m = "--vary " + v.target.name() + ": ";
    // Five reasons at most are spelled out; with 8 misfits the message ends in "and 3 more
    // values".
    const std::size_t shown = std::min<std::size_t>(misfits.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) m += (i ? "; " : "") + misfits[i];
    if (misfits.size() > shown) m += "; and " + std::to_string(misfits.size() - shown) + " more values";
    throw std::runtime_error(m);
  }
  // Each value is really written, into a fresh copy, so that a refusal by the problem itself also
  // surfaces here and no value affects the next.
  for (double x : v.values) {
    engine::Problem probe = base;
    try {
      v.target.apply(probe, x);
    } catch (const engine::InputError& e) {
      throw std::runtime_error("--vary " + v.target.name() + ": " + e.what());
    }
    v.stored.push_back(v.target.stored_in(probe, x));
  }
}

void refuse_set_twice(const Target& earlier, const Target& later, const char* option) {
  const std::string a = earlier.name(), b = later.name();
  const bool season = (a == "RMOD" && b.rfind("RMOD(", 0) == 0) || (b == "RMOD" && a.rfind("RMOD(", 0) == 0);
  if (a == b) throw std::runtime_error(std::string(option) + " " + b + " is given twice");
  // Two different parts of the traffic count, or one part and ESAL0, have different names but the
  // same `input_`. The null test comes first for the factor, which has none.
  if (earlier.input() && earlier.input() == later.input())
    throw std::runtime_error(std::string(option) + " " + a + " and " + b +
                             " both set ESAL0 (one part of the traffic count at a time)");
  if (season)
    throw std::runtime_error(std::string(option) + " " + a + " and " + b + " both set a season's roadbed modulus");
}

std::string grouped(unsigned long long n) {
  std::string s = std::to_string(n);
  // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567, then
  // 1,234,567. The signed index lets short numbers fall below zero and end the loop.
  for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3) s.insert(static_cast<std::size_t>(at), 1, ',');
  return s;
}

std::size_t count_grid(std::span<const std::string> options, std::size_t most, const std::string& noun) {
  // Each option's values are at most a million (parse_vary), but their
  // product may pass any integer: an overflow is a count too large, said
  // approximately.
  unsigned long long n = options.empty() ? 0 : 1;
  bool overflow = false;
  long double approx = 1;
  for (const std::string& o : options) {
    const auto k = static_cast<unsigned long long>(parse_vary(o).values.size());
    approx *= static_cast<long double>(k);
    // After an overflow `n` holds a wrapped value, so the flag decides and the message uses
    // `approx`. Four options of a million values each pass 64 bits and read "about 1.000e+24".
    if (__builtin_mul_overflow(n, k, &n)) overflow = true;
  }
  if (overflow || n > most) {
    char buf[64];
    if (overflow) std::snprintf(buf, sizeof buf, "about %.3Le", approx);
    const std::string count = overflow ? std::string(buf) : grouped(n);
    throw std::runtime_error("the grid has " + count + " " + noun + "; at most " + grouped(most) +
                             " are solved: narrow the ranges or lower the counts");
  }
  return static_cast<std::size_t>(n);
}

void vary_from_si(Vary& v) {
  const engine::NamedInput* in = v.target.input();
  // The name test leaves out parts of the traffic count, whose `input_` is ESAL0 but whose values
  // are not in its unit. The values are converted in place, so this must run once, before
  // bind_vary.
  if (v.target.is_factor() || !in || v.target.name() != in->name || !conversion_of(in->unit)) return;
  for (double& x : v.values) x = static_cast<double>(from_si(x, in->unit));
}

Grid make_grid(std::span<const std::string> options, const engine::Problem& base,
               const std::optional<TrafficCount>& count, Units units) {
  Grid g;
  for (const std::string& o : options) {
    Vary v = parse_vary(o);
    // Each option is compared with all the earlier ones before it is bound, so a clash is reported
    // ahead of any misfit.
    for (const Vary& w : g.vary) refuse_set_twice(w.target, v.target, "--vary");
    if (units == Units::SI) vary_from_si(v);
    bind_vary(v, base, count);
    g.vary.push_back(std::move(v));
  }
  return g;
}

// The settings point at targets inside `vary`, so the grid must outlive them and `vary` must not
// grow meanwhile.
std::vector<Setting> Grid::settings(std::size_t i) const {
  const std::vector<std::size_t> idx = indices(i);
  std::vector<Setting> s;
  s.reserve(vary.size());
  for (std::size_t k = 0; k < vary.size(); ++k) s.push_back({&vary[k].target, vary[k].values[idx[k]]});
  return s;
}

std::size_t Grid::size() const {
  // Without this case the empty product would count one variant for a grid that varies nothing.
  std::size_t n = vary.empty() ? 0 : 1;
  for (const Vary& v : vary) n *= v.values.size();
  return n;
}

// Reads `i` as a number with one digit per option, the last changing fastest. With 2 and 3 values,
// variant 4 gives 4 % 3 = 1 for the last and 4 / 3 = 1 for the first.
std::vector<std::size_t> Grid::indices(std::size_t i) const {
  std::vector<std::size_t> idx(vary.size());
  for (std::size_t k = vary.size(); k-- > 0;) {
    idx[k] = i % vary[k].values.size();
    i /= vary[k].values.size();
  }
  return idx;
}

// Writing one setting can make another's input part of the problem, so those not yet part are held
// back and tried again.
std::vector<std::string> apply_settings(engine::Problem& p, std::span<const Setting> settings) {
  std::vector<const Setting*> waiting;
  for (const Setting& s : settings) {
    if (s.target->is_part(p)) s.target->apply(p, s.value);
    else waiting.push_back(&s);
  }
  bool progress = true;
  // Each further round needs a write in the one before, and each write shortens the list, so the
  // loop ends.
  while (!waiting.empty() && progress) {
    progress = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
      if ((*it)->target->is_part(p)) {
        (*it)->target->apply(p, (*it)->value);
        it = waiting.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
  }
  std::vector<std::string> skipped;
  for (const Setting* s : waiting) skipped.push_back(s->target->name());
  return skipped;
}

}  // namespace tolvan::app
