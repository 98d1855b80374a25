/*
 * Turns counts of axle groups into equivalent 18-kip loads. The misfit functions belong before the
 * arithmetic: they return a message for input the equations cannot take, while the factor and sum
 * functions check nothing themselves. groups_of_classes reduces a classified count to plain
 * groups, which esal_per_day weighs through load_equivalency and esal0_of scales to a year. Loads
 * stay in kips throughout; units decide only how a load is given back. No state is kept between
 * calls.
 */
#include "app/operations/axle_loads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/operations/grid.h"

namespace tolvan::app {

std::optional<AxleType> axle_type_named(std::string_view name) {
  if (name == "single") return AxleType::Single;
  if (name == "tandem") return AxleType::Tandem;
  if (name == "tridem") return AxleType::Tridem;
  return std::nullopt;
}

const char* axle_type_name(AxleType t) {
  switch (t) {
    case AxleType::Single: return "single";
    case AxleType::Tandem: return "tandem";
    case AxleType::Tridem: return "tridem";
  }
  // Reached only by a value outside the enum, so that a message built from the name still gets a
  // valid string.
  return "?";
}

// The enum's value is the number of axles, which both this limit and L2 in the equations rely on:
// Tridem is 3, so 300 kips.
double heaviest_load(AxleType t) { return 100.0 * static_cast<int>(t); }

namespace {

long double axles_of(AxleType t) { return static_cast<long double>(static_cast<int>(t)); }

// log10(Wx / W18) of a group; LEF = 10^-(that).
long double flexible_log_ratio(AxleType t, long double load, long double sn, long double pt) {
  // For 36 kips on a tandem, (36 + 2) / 2 is 19, the same as (18 + 1) / 1, so bx equals b18 and
  // the Gt terms cancel whatever SN and pt are. What is left is (4.33 - 4.79) log10(2) = -0.138, a
  // LEF of about 1.376.
  const long double l2 = axles_of(t);
  const long double gt = std::log10((4.2L - pt) / (4.2L - 1.5L));
  const long double support = std::pow(sn + 1, 5.19L);
  const long double bx = 0.40L + 0.081L * std::pow(load + l2, 3.23L) / (support * std::pow(l2, 3.23L));
  const long double b18 = 0.40L + 0.081L * std::pow(18.0L + 1, 3.23L) / support;
  return 4.79L * std::log10(18.0L + 1) - 4.79L * std::log10(load + l2) + 4.33L * std::log10(l2) + gt / bx - gt / b18;
}

long double rigid_log_ratio(AxleType t, long double load, long double d, long double pt) {
  const long double l2 = axles_of(t);
  // pt must be below 4.5 for this logarithm to be finite, which terminal_misfit checks. L2 has its
  // own power below, 3.52 against 5.20, so a 36-kip tandem still depends on D and pt here.
  const long double gt = std::log10((4.5L - pt) / (4.5L - 1.5L));
  const long double slab = std::pow(d + 1, 8.46L);
  const long double bx = 1.00L + 3.63L * std::pow(load + l2, 5.20L) / (slab * std::pow(l2, 3.52L));
  const long double b18 = 1.00L + 3.63L * std::pow(18.0L + 1, 5.20L) / slab;
  return 4.62L * std::log10(18.0L + 1) - 4.62L * std::log10(load + l2) + 3.28L * std::log10(l2) + gt / bx - gt / b18;
}

}  // namespace

long double flexible_lef(AxleType t, long double load, long double sn, long double pt) {
  return std::pow(10.0L, -flexible_log_ratio(t, load, sn, pt));
}

long double rigid_lef(AxleType t, long double load, long double d, long double pt) {
  return std::pow(10.0L, -rigid_log_ratio(t, load, d, pt));
}

long double load_equivalency(engine::Pavement pavement, AxleType t, long double load, long double structure,
                             long double pt) {
  return pavement == engine::Pavement::Rigid ? rigid_lef(t, load, structure, pt)
                                             : flexible_lef(t, load, structure, pt);
}

double load_in(double kips, Units units) { return static_cast<double>(to_units(kips, "kips", units)); }

std::string_view load_unit(Units units) { return unit_in("kips", units); }

std::string load_text(double kips, Units units) {
  if (units == Units::Customary) return number_text(kips);
  // A load given in kN comes back from kips within the last digits of a
  // double: written to nine digits, it reads as given.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", load_in(kips, units));
  return buf;
}

std::optional<std::string> group_misfit(const AxleGroup& g, Units units, std::string_view per) {
  const std::string unit(load_unit(units));
  const std::string load = "load = " + load_text(g.load, units) + " " + unit;
  // The negated comparison refuses NaN as well as zero and negative loads. The limit after it is
  // inclusive: a single axle of exactly 100 kips passes.
  if (!std::isfinite(g.load) || !(g.load > 0)) return load + " is not a positive load";
  if (g.load > heaviest_load(g.type))
    return load + " is over " + load_text(heaviest_load(g.type), units) + " " + unit +
           ", the heaviest a " + axle_type_name(g.type) + " group is taken at (100 kips an axle)";
  if (!std::isfinite(g.per_day) || !(g.per_day >= 0))
    return std::string(per) + " = " + number_text(g.per_day) + " is not a count (0 or more)";
  return std::nullopt;
}

std::optional<std::string> traffic_number_misfit(std::string_view key, double v) {
  const std::string k(key);
  // Each range is written as the negation of the good one, so NaN is refused too. A key that is
  // none of the three returns nullopt unchecked.
  if (key == "days_per_year" && !(v >= 1 && v <= 366)) return k + " = " + number_text(v) + " is not from 1 to 366";
  if (key == "trucks_per_day" && !(std::isfinite(v) && v >= 0))
    return k + " = " + number_text(v) + " is not a count (0 or more)";
  if (key == "aadt" && !(std::isfinite(v) && v > 0)) return k + " = " + number_text(v) + " is not a positive count";
  return std::nullopt;
}

std::optional<std::string> traffic_misfit(const AxleTraffic& t) {
  if (t.groups.empty()) return "no axle groups are given";
  if (auto why = traffic_number_misfit("days_per_year", t.days_per_year)) return why;
  if (auto why = traffic_number_misfit("trucks_per_day", t.trucks_per_day)) return why;
  // aadt is checked only with classes: without them it may stay at its default of 0, which the
  // check would refuse.
  if (!t.classes.empty()) {
    if (auto why = traffic_number_misfit("aadt", t.aadt)) return why;
    long double share = 0;
    for (const VehicleClass& c : t.classes) {
      if (!(c.percent >= 0 && c.percent <= 100))
        return "percent = " + number_text(c.percent) + " of class \"" + c.name + "\" is not from 0 to 100";
      share += c.percent;
    }
    // Shares such as 33.3, 33.3 and 33.4 are not exact in binary, so their sum may pass 100 by a
    // rounding error, which the margin allows. A sum below 100 is accepted.
    if (share > 100.0L + 1e-9L)
      return "the classes' percent add up to " + number_text(static_cast<double>(share)) + ", more than the AADT";
  }
  for (const AxleGroup& g : t.groups)
    if (auto why = group_misfit(g, t.units)) return why;
  return std::nullopt;
}

std::optional<std::string> terminal_misfit(engine::Pavement pavement, double pt) {
  // PTDES is a 32-bit value: 4.2 as written is the float just below 4.2.
  const float top = pavement == engine::Pavement::Rigid ? 4.5f : 4.2f;
  // A PTDES of 4.2 held as a float equals this limit and is refused. Against the double 4.2 it
  // would pass, and Gt would be a large negative logarithm. Seven digits print it as 4.2 again.
  if (!(pt < top)) {
    char given[32];
    std::snprintf(given, sizeof given, "%.7g", pt);
    return "the load equivalency of an axle needs a design terminal serviceability below " +
           number_text(pavement == engine::Pavement::Rigid ? 4.5 : 4.2) + " on a " +
           (pavement == engine::Pavement::Rigid ? "rigid" : "flexible") + " pavement (PTDES = " + given + ")";
  }
  return std::nullopt;
}

std::vector<AxleGroup> groups_of_classes(double aadt, const std::vector<VehicleClass>& classes) {
  std::vector<AxleGroup> out;
  for (const VehicleClass& c : classes)
    for (const AxleGroup& g : c.groups) {
      // An AADT of 10000, 5 percent and 1.2 groups a vehicle make 600 groups a day.
      const double per_day = static_cast<double>(static_cast<long double>(aadt) * c.percent / 100 * g.per_day);
      // Loads must be exactly equal to merge: 34 and 34.1 kips stay two groups.
      auto same = std::find_if(out.begin(), out.end(),
                               [&](const AxleGroup& o) { return o.type == g.type && o.load == g.load; });
      if (same == out.end()) out.push_back({g.type, g.load, per_day});
      else same->per_day += per_day;
    }
  return out;
}

long double esal_per_day(const AxleTraffic& t, engine::Pavement pavement, long double structure, long double pt) {
  long double sum = 0;
  for (const AxleGroup& g : t.groups)
    sum += static_cast<long double>(g.per_day) * load_equivalency(pavement, g.type, g.load, structure, pt);
  return sum;
}

long double esal0_of(const AxleTraffic& t, engine::Pavement pavement, long double structure, long double pt) {
  return static_cast<long double>(t.days_per_year) * esal_per_day(t, pavement, structure, pt);
}

double vehicles_per_day(const AxleTraffic& t) {
  if (!t.classes.empty()) {
    long double v = 0;
    for (const VehicleClass& c : t.classes) v += static_cast<long double>(t.aadt) * c.percent / 100;
    return static_cast<double>(v);
  }
  return t.trucks_per_day;
}

}  // namespace tolvan::app
