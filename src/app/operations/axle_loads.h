#pragma once
// Traffic from axle loads: the first-year ESAL of a problem worked out from
// the axle groups that cross it a day (both directions, opening year), each
// weighted by its load equivalency factor on the structure designed. The
// factor depends on the pavement type, on the structure (the structural
// number of a flexible pavement, the slab thickness of a rigid one) and on
// the design terminal serviceability pt:
//
//   flexible: log10(Wx/W18) = 4.79 log10(18 + 1) - 4.79 log10(L + L2)
//                             + 4.33 log10(L2) + Gt/bx - Gt/b18
//             Gt = log10((4.2 - pt) / (4.2 - 1.5))
//             bx = 0.40 + 0.081 (L + L2)^3.23 / ((SN + 1)^5.19 L2^3.23)
//   rigid:    log10(Wx/W18) = 4.62 log10(18 + 1) - 4.62 log10(L + L2)
//                             + 3.28 log10(L2) + Gt/bx - Gt/b18
//             Gt = log10((4.5 - pt) / (4.5 - 1.5))
//             bx = 1.00 + 3.63 (L + L2)^5.20 / ((D + 1)^8.46 L2^3.52)
//
// L the group's load in kips, L2 = 1, 2 or 3 for a single, tandem or
// tridem group, b18 the same b for L = 18 and L2 = 1; LEF = W18 / Wx, so
// that an 18-kip single axle is 1 on every structure.
//   ESAL0 = days per year x sum of (groups a day x LEF)
// The direction and lane factors stay DDF and LDF. Everything here is
// pure and computed in long double: this is the companion's arithmetic, not
// the design program's; only the ESAL0 stored in the problem's columns is a
// 32-bit value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app {

enum class AxleType { Single = 1, Tandem = 2, Tridem = 3 };

// "single", "tandem", "tridem"; nullopt for any other word.
std::optional<AxleType> axle_type_named(std::string_view name);
const char* axle_type_name(AxleType t);
// The heaviest load a group is taken at: 100 kips an axle (100, 200 and 300
// kips), far beyond any legal or permit load; a heavier one is a mistake of
// units or digits.
double heaviest_load(AxleType t);

// One axle group of the traffic: its type, its load in kips and how many
// such groups cross a day (both directions, opening year).
struct AxleGroup {
  AxleType type = AxleType::Single;
  double load = 0;     // kips
  double per_day = 0;  // groups a day (per vehicle, in a vehicle class)
};

// A vehicle class of a classified count: its share of the AADT and the axle
// groups one vehicle of it carries (AxleGroup::per_day is then a count per
// vehicle).
struct VehicleClass {
  std::string name;
  double percent = 0;  // of the AADT
  std::vector<AxleGroup> groups;
};

// The axle traffic of a problem: its groups a day (those of the classes
// reduced to groups), the days a year and where they were given.
struct AxleTraffic {
  std::vector<AxleGroup> groups;  // loads in kips, both directions, a day
  double days_per_year = 365;
  double trucks_per_day = 0;      // the trucks that carry the groups; 0: not given
  // A classified count: the AADT and its classes (the groups are reduced
  // from them: AADT x percent / 100 x groups a vehicle, one entry a type
  // and load).
  double aadt = 0;
  std::vector<VehicleClass> classes;
  std::string source;             // "[[traffic.axles]]", "axles.csv", "[[traffic.classes]]"
  Units units = Units::Customary; // those the problem gave the loads in
};

// The keys of [traffic] that give axle traffic, besides days_per_year (and
// aadt with classes).
inline constexpr const char* kAxleKeys[] = {"axles", "classes", "trucks_per_day"};

// The load equivalency factor of one group (load in kips) on a flexible
// pavement of structural number `sn`, or a rigid one of slab thickness `d`
// in inches, for the terminal serviceability pt.
long double flexible_lef(AxleType t, long double load, long double sn, long double pt);
long double rigid_lef(AxleType t, long double load, long double d, long double pt);
// The factor on the problem's pavement type (structure: SN or D).
long double load_equivalency(engine::Pavement pavement, AxleType t, long double load, long double structure,
                             long double pt);

// What is wrong with a group ("load = 120 kips is over 100 kips, the
// heaviest a single axle is taken at"), or nullopt. `units` are those the
// message gives the load in. `per` names the count ("per_day",
// "per_vehicle").
std::optional<std::string> group_misfit(const AxleGroup& g, Units units = Units::Customary,
                                        std::string_view per = "per_day");
// What is wrong with a number of the traffic ("days_per_year", from 1 to
// 366; "trucks_per_day", 0 or more; "aadt", positive), or nullopt.
std::optional<std::string> traffic_number_misfit(std::string_view key, double value);
// What is wrong with the traffic as a whole (no groups, days_per_year,
// trucks_per_day, the classes' shares), or nullopt.
std::optional<std::string> traffic_misfit(const AxleTraffic& t);
// Why the equations have no value at this terminal serviceability (pt at or
// above 4.2 on a flexible pavement, 4.5 on a rigid one), or nullopt.
std::optional<std::string> terminal_misfit(engine::Pavement pavement, double pt);

// The groups of vehicle classes: AADT x percent / 100 x groups a vehicle,
// one group a type and load in the order they first appear.
std::vector<AxleGroup> groups_of_classes(double aadt, const std::vector<VehicleClass>& classes);

// The ESAL a day of the groups, and ESAL0 (days per year x that).
long double esal_per_day(const AxleTraffic& t, engine::Pavement pavement, long double structure, long double pt);
long double esal0_of(const AxleTraffic& t, engine::Pavement pavement, long double structure, long double pt);

// The vehicles that carry the groups a day: those of the classes, or
// trucks_per_day; 0 when not known.
double vehicles_per_day(const AxleTraffic& t);

// A load as the problem gave it: kips, or kN in SI.
double load_in(double kips, Units units);
std::string_view load_unit(Units units);  // "kips" or "kN"
// The load's number as the problem gave it ("34", "80"): in kN to nine
// digits, so that a load given in kN reads as given.
std::string load_text(double kips, Units units);

}  // namespace tolvan::app
