/*
 * Ties the text columns of an input file to members of DesignRecord through two constant tables,
 * and proves at build time that the two agree. kFields holds one row per input and kRecords one
 * row per read statement; reads() joins them by section, problem mask and record index, and
 * items_of() turns that join into the list of table rows a statement reads. read_record in the
 * reader builds its lists from items_of() at compile time, then calls each row's store.at on the
 * record to learn where the value goes. fits() walks the same lists against the parsed formats, so
 * the checked order is the order in which the reader runs. Row order in both tables therefore
 * carries meaning.
 */
#pragma once
// The input schema: every field of every record of the input data file, in
// the order the records hold them, with its columns, where the design record
// keeps it, its unit, meaning, the problems it belongs to, a typical range,
// the letters of a code and its key in the readable problem format; and a
// row per read statement with its section and format. The reader reads each
// record through its row, the named inputs of the engine are these rows, and
// the compiler checks each statement's fields against its format: a field
// whose columns, width, decimals or kind do not meet the format's descriptor
// in turn does not build.
//
// A new input goes here, in its record's place, with its member of
// DesignRecord; the reader, the named inputs, the checker and the readable
// problem format follow from the row.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "design/record.h"
#include "notation/format.h"
#include "tolvan/engine.h"

namespace tolvan::input {

// The record field behind an input: a real, an integer or the characters of
// a text.
struct FieldRef {
  // Each constructor sets one of the three pointers and leaves the other two null. read_record
  // depends on this: it tests r, then i, and takes text when both are null, so a new kind of
  // pointer needs a branch there too.
  real* r = nullptr;
  integer* i = nullptr;
  char* text = nullptr;
  // Stays 0 for a real or an integer. For a text the reader passes it on together with the
  // pointer, because a bare char pointer doesn't carry its length.
  std::size_t size = 0;  // characters of a text field

  // The overload is picked by the type of the pointer, so the storing code only writes
  // FieldRef(&member) and a member of a type without an overload doesn't compile. Nothing is
  // copied: the pointers lead into the record itself, so a FieldRef must not outlive the record it
  // was made from.
  explicit FieldRef(real* p) : r(p) {}
  explicit FieldRef(integer* p) : i(p) {}
  // N comes from the type of the text, so the size can't drift from the member's declaration: the
  // 60-character TITLE elements give size 60 with no number written in the table.
  template <std::size_t N>
  explicit FieldRef(Text<N>* t) : text(t->c.data()), size(N) {}
};

// Where the design record keeps a field, and what it is there.
struct Storage {
  // A plain function pointer and not an address, since the table is a constant built before there
  // is any record. The reader calls it with the record it is filling, so the same row serves any
  // number of records.
  FieldRef (*at)(DesignRecord&) = nullptr;
  // Repeats as a value what the member's type says, so that statement_fits can compare it with the
  // kind of the row at compile time, without a record in hand.
  rec::Kind kind = rec::Kind::Real;
  // Stays 0 for reals and integers. For a text statement_fits demands that it equal the width of
  // the field, so PROBNO, read through A6, must be a text of six characters.
  std::size_t chars = 0;  // the characters of a text
};

namespace detail {
// Declared without a definition on purpose of use: only the types specialized below have a kind,
// so naming a record member of some other type in the table stops the build.
template <class T> struct Stored;
// For numbers chars is 0, and statement_fits looks at chars for texts only.
template <> struct Stored<real> { static constexpr rec::Kind kind = rec::Kind::Real; static constexpr std::size_t chars = 0; };
template <> struct Stored<integer> { static constexpr rec::Kind kind = rec::Kind::Int; static constexpr std::size_t chars = 0; };
// Matches a text of any length and hands the length on as chars. The one-character codes come
// through here as well, with N equal to 1.
template <std::size_t N> struct Stored<Text<N>> { static constexpr rec::Kind kind = rec::Kind::Text; static constexpr std::size_t chars = N; };
// An array has an element type and a size but no kind or chars of its own. member() on a whole
// array therefore doesn't compile, and such a member has to be named through element() with a
// subscript.
template <class T, std::size_t N> struct Stored<Arr<T, N>> { using element = T; static constexpr std::size_t size = N; };
}  // namespace detail

// A member of the record: member<&DesignRecord::RELIAB>().
template <auto M>
constexpr Storage member() {
  using T = std::remove_cvref_t<decltype(std::declval<DesignRecord&>().*M)>;
  // M is a template argument, so the lambda captures nothing and can convert to the function
  // pointer in Storage; with a capture it could not. For PROBNO the result is the accessor,
  // Kind::Text and 6 characters.
  return {[](DesignRecord& d) { return FieldRef(&(d.*M)); }, detail::Stored<T>::kind, detail::Stored<T>::chars};
}

// Element K (from 1) of an array member: element<&DesignRecord::RMOD, 3>().
template <auto M, int K>
constexpr Storage element() {
  using A = detail::Stored<std::remove_cvref_t<decltype(std::declval<DesignRecord&>().*M)>>;
  // Subscripts count from 1, as in the field names, so 0 is refused along with anything above the
  // array's size. The check runs while the table is being built, which is why the accessor below
  // needs no test when it is called.
  static_assert(K >= 1 && static_cast<std::size_t>(K) <= A::size, "an element outside its array");
  using T = typename A::element;
  // K is fixed in the lambda's type, so each element named in the table gets an accessor of its
  // own. For RMOD and 3 it returns the address of d.RMOD(3), with the kind and character count
  // taken from the element type and not from the array.
  return {[](DesignRecord& d) { return FieldRef(&(d.*M)(K)); }, detail::Stored<T>::kind, detail::Stored<T>::chars};
}

using CodeLetter = engine::CodeLetter;

// One row of kFields. The rows are written as positional initializers, so the order of the members
// below is the order of the values in every row: a member added in the middle shifts all that
// follow it, and one added at the end leaves the existing rows valid.
struct Field {
  // Must be kept in step by hand with the member named in store: the build check compares kinds,
  // widths and columns, but not this name or its subscript.
  std::string_view name;     // "RELIAB", "RMOD(3)", "THSPEC(1)"
  engine::Kind kind;
  // Together with index it gives the record the field stands in. The position is relative to the
  // section, because the record's number in the file depends on the shape of the problem: the
  // traffic, layer and cost records differ between flexible and rigid.
  engine::Section section;
  // The identification section counts its lines here too: PROBNO is 1 and the two titles are 2 and
  // 3. For the moduli, RMOD(1) to RMOD(12) have index 1 and RMOD(13) to RMOD(24) have index 2.
  int index;                 // the record within its section: layer k, row of seasons; else 1
  // Counted from 1. Columns skipped by an X in the format leave a gap between rows: GROWTH takes
  // columns 11 to 15, 1X passes over 16, and CODE(4) stands in 17.
  int first_column;
  int width;
  // Compared with the format's descriptor for every kind of field, texts and integers included. It
  // is 0 in all the rows, as the F descriptors of the statements are all of the form Fw.0.
  int decimals;              // the d of an Fw.d field
  std::string_view unit;
  std::string_view meaning;
  // A statement takes the field only if all the bits of the statement's own mask are present here.
  // GROWTH carries kDesign and is read by both the flexible and the rigid traffic statements;
  // PPFIP carries kFlexible and is passed over by the rigid one, which takes PPRIP from the same
  // columns.
  unsigned applies;          // a mask of engine::Applies
  // Guidance only as far as reading goes: neither read_record nor the build check looks at the
  // range, so a value outside it is still stored.
  double typical_low;        // a typical engineering range (both 0 for codes and texts)
  double typical_high;
  // The only link from a row to the record. Two rows that name the same member would both write
  // it, the later read winning.
  Storage store;
  // Left as empty braces in rows that are not codes. In a code row the first value is the letter
  // that selects the special case, such as the A of CODE(1) and the R of CODE(2) and CODE(3) that
  // read_problem branches on; a letter changed here has to be changed there as well.
  CodeLetter code;           // for a code field
  // Not unique, unlike name. All 24 seasons share roadbed.moduli, both titles share problem.title,
  // and the five layers repeat the same layer keys, so a key alone doesn't lead to a single row.
  std::string_view key;      // its key in the readable problem format: "design.reliab"
};

using K = engine::Kind;
using S = engine::Section;
using engine::kDesign;
using engine::kEvery;
using engine::kFlexible;
using engine::kFlexibleOverlay;
using engine::kOverlay;
using engine::kRigid;
using engine::kRigidOverlay;

// Within one statement the rows must stand in column order, since items_of keeps table order and
// the reader consumes the line in that order. Rows of statements that exclude each other may be
// interleaved: the flexible traffic statement picks PPFIP, PIFIP, GROWTH, CODE(4), ESAL0, DDF, LDF
// and SOFIP and steps over PPRIP, PIRIP and SORIP between them. Being inline, the table is one
// object with one address in the whole program, so a Field pointer or reference taken in one
// source file can be turned back into its row number in another.
inline constexpr Field kFields[] = {
    {"PROBNO", K::Text, S::Identification, 1, 1, 6, 0, "", "problem number (text)", kEvery, 0.0, 0.0,
     member<&DesignRecord::PROBNO>(), {}, "problem.probno"},
    {"TITLE(1)", K::Text, S::Identification, 2, 1, 60, 0, "", "first title line", kEvery, 0.0, 0.0,
     element<&DesignRecord::TITLE, 1>(), {}, "problem.title"},
    {"TITLE(2)", K::Text, S::Identification, 3, 1, 60, 0, "", "second title line", kEvery, 0.0, 0.0,
     element<&DesignRecord::TITLE, 2>(), {}, "problem.title"},
    {"PERIOD", K::Real, S::General, 1, 1, 5, 0, "years", "analysis period", kEvery, 10.0, 50.0,
     member<&DesignRecord::PERIOD>(), {}, "problem.period"},
    {"DISRAT", K::Real, S::General, 1, 6, 5, 0, "percent", "discount rate", kEvery, 0.0, 10.0,
     member<&DesignRecord::DISRAT>(), {}, "costs.disrat"},
    {"NLANES", K::Integer, S::General, 1, 11, 5, 0, "", "traffic lanes in one direction", kEvery, 1.0, 6.0,
     member<&DesignRecord::NLANES>(), {}, "roadway.nlanes"},
    {"LANEW", K::Real, S::General, 1, 16, 5, 0, "ft", "lane width", kEvery, 10.0, 14.0,
     member<&DesignRecord::LANEW>(), {}, "roadway.lanew"},
    {"SHLDW", K::Real, S::General, 1, 21, 5, 0, "ft", "combined shoulder width of one direction", kEvery, 0.0, 24.0,
     member<&DesignRecord::SHLDW>(), {}, "roadway.shldw"},
    {"RMOD(1)", K::Real, S::Moduli, 1, 1, 5, 0, "psi", "roadbed soil resilient modulus of season 1 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 1>(), {}, "roadbed.moduli"},
    {"RMOD(2)", K::Real, S::Moduli, 1, 6, 5, 0, "psi", "roadbed soil resilient modulus of season 2 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 2>(), {}, "roadbed.moduli"},
    {"RMOD(3)", K::Real, S::Moduli, 1, 11, 5, 0, "psi", "roadbed soil resilient modulus of season 3 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 3>(), {}, "roadbed.moduli"},
    {"RMOD(4)", K::Real, S::Moduli, 1, 16, 5, 0, "psi", "roadbed soil resilient modulus of season 4 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 4>(), {}, "roadbed.moduli"},
    {"RMOD(5)", K::Real, S::Moduli, 1, 21, 5, 0, "psi", "roadbed soil resilient modulus of season 5 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 5>(), {}, "roadbed.moduli"},
    {"RMOD(6)", K::Real, S::Moduli, 1, 26, 5, 0, "psi", "roadbed soil resilient modulus of season 6 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 6>(), {}, "roadbed.moduli"},
    {"RMOD(7)", K::Real, S::Moduli, 1, 31, 5, 0, "psi", "roadbed soil resilient modulus of season 7 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 7>(), {}, "roadbed.moduli"},
    {"RMOD(8)", K::Real, S::Moduli, 1, 36, 5, 0, "psi", "roadbed soil resilient modulus of season 8 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 8>(), {}, "roadbed.moduli"},
    {"RMOD(9)", K::Real, S::Moduli, 1, 41, 5, 0, "psi", "roadbed soil resilient modulus of season 9 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 9>(), {}, "roadbed.moduli"},
    {"RMOD(10)", K::Real, S::Moduli, 1, 46, 5, 0, "psi", "roadbed soil resilient modulus of season 10 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 10>(), {}, "roadbed.moduli"},
    {"RMOD(11)", K::Real, S::Moduli, 1, 51, 5, 0, "psi", "roadbed soil resilient modulus of season 11 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 11>(), {}, "roadbed.moduli"},
    {"RMOD(12)", K::Real, S::Moduli, 1, 56, 5, 0, "psi", "roadbed soil resilient modulus of season 12 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 12>(), {}, "roadbed.moduli"},
    {"RMOD(13)", K::Real, S::Moduli, 2, 1, 5, 0, "psi", "roadbed soil resilient modulus of season 13 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 13>(), {}, "roadbed.moduli"},
    {"RMOD(14)", K::Real, S::Moduli, 2, 6, 5, 0, "psi", "roadbed soil resilient modulus of season 14 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 14>(), {}, "roadbed.moduli"},
    {"RMOD(15)", K::Real, S::Moduli, 2, 11, 5, 0, "psi", "roadbed soil resilient modulus of season 15 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 15>(), {}, "roadbed.moduli"},
    {"RMOD(16)", K::Real, S::Moduli, 2, 16, 5, 0, "psi", "roadbed soil resilient modulus of season 16 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 16>(), {}, "roadbed.moduli"},
    {"RMOD(17)", K::Real, S::Moduli, 2, 21, 5, 0, "psi", "roadbed soil resilient modulus of season 17 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 17>(), {}, "roadbed.moduli"},
    {"RMOD(18)", K::Real, S::Moduli, 2, 26, 5, 0, "psi", "roadbed soil resilient modulus of season 18 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 18>(), {}, "roadbed.moduli"},
    {"RMOD(19)", K::Real, S::Moduli, 2, 31, 5, 0, "psi", "roadbed soil resilient modulus of season 19 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 19>(), {}, "roadbed.moduli"},
    {"RMOD(20)", K::Real, S::Moduli, 2, 36, 5, 0, "psi", "roadbed soil resilient modulus of season 20 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 20>(), {}, "roadbed.moduli"},
    {"RMOD(21)", K::Real, S::Moduli, 2, 41, 5, 0, "psi", "roadbed soil resilient modulus of season 21 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 21>(), {}, "roadbed.moduli"},
    {"RMOD(22)", K::Real, S::Moduli, 2, 46, 5, 0, "psi", "roadbed soil resilient modulus of season 22 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 22>(), {}, "roadbed.moduli"},
    {"RMOD(23)", K::Real, S::Moduli, 2, 51, 5, 0, "psi", "roadbed soil resilient modulus of season 23 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 23>(), {}, "roadbed.moduli"},
    {"RMOD(24)", K::Real, S::Moduli, 2, 56, 5, 0, "psi", "roadbed soil resilient modulus of season 24 (the list ends at the first zero)", kEvery, 1000.0, 50000.0,
     element<&DesignRecord::RMOD, 24>(), {}, "roadbed.moduli"},
    {"CODE(1)", K::Code, S::AnalysisCode, 1, 1, 1, 0, "", "\"A\": analysis only, the file ends here", kEvery, 0.0, 0.0,
     element<&DesignRecord::CODE, 1>(), {'A', "an analysis only (the file ends here)", "a full problem", "analysis", "", 'D'}, "problem.analysis_code"},
    {"RELIAB", K::Real, S::DesignInputs, 1, 1, 5, 0, "percent", "desired level of reliability", kDesign, 50.0, 99.9,
     member<&DesignRecord::RELIAB>(), {}, "design.reliab"},
    {"PTDES", K::Real, S::DesignInputs, 1, 6, 5, 0, "", "design terminal serviceability", kDesign, 1.5, 3.0,
     member<&DesignRecord::PTDES>(), {}, "design.ptdes"},
    {"VR", K::Real, S::DesignInputs, 1, 11, 5, 0, "in.", "swelling: potential vertical rise", kDesign, 0.0, 5.0,
     member<&DesignRecord::VR>(), {}, "roadbed.vr"},
    {"PS", K::Real, S::DesignInputs, 1, 16, 5, 0, "percent", "swelling probability (0: not considered)", kDesign, 0.0, 100.0,
     member<&DesignRecord::PS>(), {}, "roadbed.ps"},
    {"THETA", K::Real, S::DesignInputs, 1, 21, 5, 0, "", "swell rate constant", kDesign, 0.0, 0.2,
     member<&DesignRecord::THETA>(), {}, "roadbed.theta"},
    {"FHPSI", K::Real, S::DesignInputs, 1, 26, 5, 0, "", "frost heave: maximum potential serviceability loss", kDesign, 0.0, 3.0,
     member<&DesignRecord::FHPSI>(), {}, "roadbed.fhpsi"},
    {"PF", K::Real, S::DesignInputs, 1, 31, 5, 0, "percent", "frost heave probability (0: not considered)", kDesign, 0.0, 100.0,
     member<&DesignRecord::PF>(), {}, "roadbed.pf"},
    {"PHI", K::Real, S::DesignInputs, 1, 36, 5, 0, "mm/day", "frost heave rate", kDesign, 0.0, 10.0,
     member<&DesignRecord::PHI>(), {}, "roadbed.phi"},
    {"CODE(2)", K::Code, S::PavementCode, 1, 1, 1, 0, "", "\"R\": rigid initial pavement, otherwise flexible", kDesign, 0.0, 0.0,
     element<&DesignRecord::CODE, 2>(), {'R', "a rigid initial pavement", "a flexible initial pavement", "rigid", "flexible", 'F'}, "problem.pavement_code"},
    {"PPFIP", K::Real, S::Traffic, 1, 1, 5, 0, "years", "performance period of the flexible initial pavement", kFlexible, 5.0, 50.0,
     member<&DesignRecord::PPFIP>(), {}, "design.ppfip"},
    {"PPRIP", K::Real, S::Traffic, 1, 1, 5, 0, "years", "performance period of the rigid initial pavement", kRigid, 5.0, 50.0,
     member<&DesignRecord::PPRIP>(), {}, "design.pprip"},
    {"PIFIP", K::Real, S::Traffic, 1, 6, 5, 0, "", "serviceability after initial construction (flexible)", kFlexible, 3.5, 5.0,
     member<&DesignRecord::PIFIP>(), {}, "design.pifip"},
    {"PIRIP", K::Real, S::Traffic, 1, 6, 5, 0, "", "serviceability after initial construction (rigid)", kRigid, 3.5, 5.0,
     member<&DesignRecord::PIRIP>(), {}, "design.pirip"},
    {"GROWTH", K::Real, S::Traffic, 1, 11, 5, 0, "percent", "traffic growth rate", kDesign, 0.0, 10.0,
     member<&DesignRecord::GROWTH>(), {}, "traffic.growth_rate"},
    {"CODE(4)", K::Code, S::Traffic, 1, 17, 1, 0, "", "\"S\": simple growth, otherwise compound", kDesign, 0.0, 0.0,
     element<&DesignRecord::CODE, 4>(), {'S', "simple growth", "compound growth", "simple", "compound", ' '}, "traffic.growth"},
    {"ESAL0", K::Real, S::Traffic, 1, 18, 8, 0, "ESAL", "first-year 18-kip ESAL, both directions", kDesign, 10000.0, 10000000.0,
     member<&DesignRecord::ESAL0>(), {}, "traffic.esal0"},
    {"DDF", K::Real, S::Traffic, 1, 26, 5, 0, "percent", "directional distribution factor", kDesign, 30.0, 70.0,
     member<&DesignRecord::DDF>(), {}, "traffic.ddf"},
    {"LDF", K::Real, S::Traffic, 1, 31, 5, 0, "percent", "lane distribution factor", kDesign, 50.0, 100.0,
     member<&DesignRecord::LDF>(), {}, "traffic.ldf"},
    {"SOFIP", K::Real, S::Traffic, 1, 36, 5, 0, "", "overall standard deviation (flexible)", kFlexible, 0.3, 0.5,
     member<&DesignRecord::SOFIP>(), {}, "design.sofip"},
    {"SORIP", K::Real, S::Traffic, 1, 36, 5, 0, "", "overall standard deviation (rigid)", kRigid, 0.3, 0.4,
     member<&DesignRecord::SORIP>(), {}, "design.sorip"},
    {"LAYDES(1)", K::Text, S::FlexibleLayer, 1, 1, 11, 0, "", "description of layer 1", kFlexible, 0.0, 0.0,
     element<&DesignRecord::LAYDES, 1>(), {}, "layer.laydes"},
    {"THSPEC(1)", K::Real, S::FlexibleLayer, 1, 16, 5, 0, "in.", "specified thickness of layer 1 (0: designed)", kFlexible, 0.0, 20.0,
     element<&DesignRecord::THSPEC, 1>(), {}, "layer.thspec"},
    {"ACOEF(1)", K::Real, S::FlexibleLayer, 1, 21, 5, 0, "", "layer coefficient of layer 1 (0: no such layer)", kFlexible, 0.05, 0.5,
     element<&DesignRecord::ACOEF, 1>(), {}, "layer.acoef"},
    {"E(1)", K::Real, S::FlexibleLayer, 1, 26, 10, 0, "psi", "elastic modulus of layer 1", kFlexible, 5000.0, 1000000.0,
     element<&DesignRecord::E, 1>(), {}, "layer.e"},
    {"DCOEF(1)", K::Real, S::FlexibleLayer, 1, 36, 5, 0, "", "drainage coefficient of layer 1", kFlexible, 0.4, 1.4,
     element<&DesignRecord::DCOEF, 1>(), {}, "layer.dcoef"},
    {"UCOST(1)", K::Real, S::FlexibleLayer, 1, 41, 5, 0, "$/CY", "unit cost of layer 1", kFlexible, 0.0, 300.0,
     element<&DesignRecord::UCOST, 1>(), {}, "layer.ucost"},
    {"SALV(1)", K::Real, S::FlexibleLayer, 1, 46, 5, 0, "percent", "salvage value of layer 1", kFlexible, 0.0, 100.0,
     element<&DesignRecord::SALV, 1>(), {}, "layer.salv"},
    {"LAYDES(2)", K::Text, S::FlexibleLayer, 2, 1, 11, 0, "", "description of layer 2", kFlexible, 0.0, 0.0,
     element<&DesignRecord::LAYDES, 2>(), {}, "layer.laydes"},
    {"THSPEC(2)", K::Real, S::FlexibleLayer, 2, 16, 5, 0, "in.", "specified thickness of layer 2 (0: designed)", kFlexible, 0.0, 20.0,
     element<&DesignRecord::THSPEC, 2>(), {}, "layer.thspec"},
    {"ACOEF(2)", K::Real, S::FlexibleLayer, 2, 21, 5, 0, "", "layer coefficient of layer 2 (0: no such layer)", kFlexible, 0.05, 0.5,
     element<&DesignRecord::ACOEF, 2>(), {}, "layer.acoef"},
    {"E(2)", K::Real, S::FlexibleLayer, 2, 26, 10, 0, "psi", "elastic modulus of layer 2", kFlexible, 5000.0, 1000000.0,
     element<&DesignRecord::E, 2>(), {}, "layer.e"},
    {"DCOEF(2)", K::Real, S::FlexibleLayer, 2, 36, 5, 0, "", "drainage coefficient of layer 2", kFlexible, 0.4, 1.4,
     element<&DesignRecord::DCOEF, 2>(), {}, "layer.dcoef"},
    {"UCOST(2)", K::Real, S::FlexibleLayer, 2, 41, 5, 0, "$/CY", "unit cost of layer 2", kFlexible, 0.0, 300.0,
     element<&DesignRecord::UCOST, 2>(), {}, "layer.ucost"},
    {"SALV(2)", K::Real, S::FlexibleLayer, 2, 46, 5, 0, "percent", "salvage value of layer 2", kFlexible, 0.0, 100.0,
     element<&DesignRecord::SALV, 2>(), {}, "layer.salv"},
    {"LAYDES(3)", K::Text, S::FlexibleLayer, 3, 1, 11, 0, "", "description of layer 3", kFlexible, 0.0, 0.0,
     element<&DesignRecord::LAYDES, 3>(), {}, "layer.laydes"},
    {"THSPEC(3)", K::Real, S::FlexibleLayer, 3, 16, 5, 0, "in.", "specified thickness of layer 3 (0: designed)", kFlexible, 0.0, 20.0,
     element<&DesignRecord::THSPEC, 3>(), {}, "layer.thspec"},
    {"ACOEF(3)", K::Real, S::FlexibleLayer, 3, 21, 5, 0, "", "layer coefficient of layer 3 (0: no such layer)", kFlexible, 0.05, 0.5,
     element<&DesignRecord::ACOEF, 3>(), {}, "layer.acoef"},
    {"E(3)", K::Real, S::FlexibleLayer, 3, 26, 10, 0, "psi", "elastic modulus of layer 3", kFlexible, 5000.0, 1000000.0,
     element<&DesignRecord::E, 3>(), {}, "layer.e"},
    {"DCOEF(3)", K::Real, S::FlexibleLayer, 3, 36, 5, 0, "", "drainage coefficient of layer 3", kFlexible, 0.4, 1.4,
     element<&DesignRecord::DCOEF, 3>(), {}, "layer.dcoef"},
    {"UCOST(3)", K::Real, S::FlexibleLayer, 3, 41, 5, 0, "$/CY", "unit cost of layer 3", kFlexible, 0.0, 300.0,
     element<&DesignRecord::UCOST, 3>(), {}, "layer.ucost"},
    {"SALV(3)", K::Real, S::FlexibleLayer, 3, 46, 5, 0, "percent", "salvage value of layer 3", kFlexible, 0.0, 100.0,
     element<&DesignRecord::SALV, 3>(), {}, "layer.salv"},
    {"LAYDES(4)", K::Text, S::FlexibleLayer, 4, 1, 11, 0, "", "description of layer 4", kFlexible, 0.0, 0.0,
     element<&DesignRecord::LAYDES, 4>(), {}, "layer.laydes"},
    {"THSPEC(4)", K::Real, S::FlexibleLayer, 4, 16, 5, 0, "in.", "specified thickness of layer 4 (0: designed)", kFlexible, 0.0, 20.0,
     element<&DesignRecord::THSPEC, 4>(), {}, "layer.thspec"},
    {"ACOEF(4)", K::Real, S::FlexibleLayer, 4, 21, 5, 0, "", "layer coefficient of layer 4 (0: no such layer)", kFlexible, 0.05, 0.5,
     element<&DesignRecord::ACOEF, 4>(), {}, "layer.acoef"},
    {"E(4)", K::Real, S::FlexibleLayer, 4, 26, 10, 0, "psi", "elastic modulus of layer 4", kFlexible, 5000.0, 1000000.0,
     element<&DesignRecord::E, 4>(), {}, "layer.e"},
    {"DCOEF(4)", K::Real, S::FlexibleLayer, 4, 36, 5, 0, "", "drainage coefficient of layer 4", kFlexible, 0.4, 1.4,
     element<&DesignRecord::DCOEF, 4>(), {}, "layer.dcoef"},
    {"UCOST(4)", K::Real, S::FlexibleLayer, 4, 41, 5, 0, "$/CY", "unit cost of layer 4", kFlexible, 0.0, 300.0,
     element<&DesignRecord::UCOST, 4>(), {}, "layer.ucost"},
    {"SALV(4)", K::Real, S::FlexibleLayer, 4, 46, 5, 0, "percent", "salvage value of layer 4", kFlexible, 0.0, 100.0,
     element<&DesignRecord::SALV, 4>(), {}, "layer.salv"},
    {"LAYDES(5)", K::Text, S::FlexibleLayer, 5, 1, 11, 0, "", "description of layer 5", kFlexible, 0.0, 0.0,
     element<&DesignRecord::LAYDES, 5>(), {}, "layer.laydes"},
    {"THSPEC(5)", K::Real, S::FlexibleLayer, 5, 16, 5, 0, "in.", "specified thickness of layer 5 (0: designed)", kFlexible, 0.0, 20.0,
     element<&DesignRecord::THSPEC, 5>(), {}, "layer.thspec"},
    {"ACOEF(5)", K::Real, S::FlexibleLayer, 5, 21, 5, 0, "", "layer coefficient of layer 5 (0: no such layer)", kFlexible, 0.05, 0.5,
     element<&DesignRecord::ACOEF, 5>(), {}, "layer.acoef"},
    {"E(5)", K::Real, S::FlexibleLayer, 5, 26, 10, 0, "psi", "elastic modulus of layer 5", kFlexible, 5000.0, 1000000.0,
     element<&DesignRecord::E, 5>(), {}, "layer.e"},
    {"DCOEF(5)", K::Real, S::FlexibleLayer, 5, 36, 5, 0, "", "drainage coefficient of layer 5", kFlexible, 0.4, 1.4,
     element<&DesignRecord::DCOEF, 5>(), {}, "layer.dcoef"},
    {"UCOST(5)", K::Real, S::FlexibleLayer, 5, 41, 5, 0, "$/CY", "unit cost of layer 5", kFlexible, 0.0, 300.0,
     element<&DesignRecord::UCOST, 5>(), {}, "layer.ucost"},
    {"SALV(5)", K::Real, S::FlexibleLayer, 5, 46, 5, 0, "percent", "salvage value of layer 5", kFlexible, 0.0, 100.0,
     element<&DesignRecord::SALV, 5>(), {}, "layer.salv"},
    {"OCFIP(1)", K::Real, S::FlexibleCosts, 1, 1, 10, 0, "$/linear ft", "other costs of the flexible initial pavement: shoulders", kFlexible, 0.0, 500.0,
     element<&DesignRecord::OCFIP, 1>(), {}, "costs.ocfip"},
    {"OCFIP(2)", K::Real, S::FlexibleCosts, 1, 11, 10, 0, "$/linear ft", "other costs of the flexible initial pavement: drainage", kFlexible, 0.0, 500.0,
     element<&DesignRecord::OCFIP, 2>(), {}, "costs.ocfip"},
    {"OCFIP(3)", K::Real, S::FlexibleCosts, 1, 21, 10, 0, "$/linear ft", "other costs of the flexible initial pavement: mobilization", kFlexible, 0.0, 500.0,
     element<&DesignRecord::OCFIP, 3>(), {}, "costs.ocfip"},
    {"OCFIP(4)", K::Real, S::FlexibleCosts, 1, 31, 10, 0, "years", "other costs of the flexible initial pavement: year maintenance begins", kFlexible, 0.0, 30.0,
     element<&DesignRecord::OCFIP, 4>(), {}, "costs.ocfip"},
    {"OCFIP(5)", K::Real, S::FlexibleCosts, 1, 41, 10, 0, "$/lane mile/year", "other costs of the flexible initial pavement: yearly increase of maintenance", kFlexible, 0.0, 5000.0,
     element<&DesignRecord::OCFIP, 5>(), {}, "costs.ocfip"},
    {"SBTYPE", K::Text, S::RigidSubbase, 1, 1, 10, 0, "", "subbase type", kRigid, 0.0, 0.0,
     member<&DesignRecord::SBTYPE>(), {}, "rigid.sbtype"},
    {"THSB", K::Real, S::RigidSubbase, 1, 11, 5, 0, "in.", "subbase thickness", kRigid, 0.0, 12.0,
     member<&DesignRecord::THSB>(), {}, "rigid.thsb"},
    {"ESB", K::Real, S::RigidSubbase, 1, 16, 10, 0, "psi", "subbase elastic modulus", kRigid, 15000.0, 1000000.0,
     member<&DesignRecord::ESB>(), {}, "rigid.esb"},
    {"UCSB", K::Real, S::RigidSubbase, 1, 26, 10, 0, "$/CY", "subbase unit cost", kRigid, 0.0, 300.0,
     member<&DesignRecord::UCSB>(), {}, "rigid.ucsb"},
    {"SVSB", K::Real, S::RigidSubbase, 1, 36, 5, 0, "percent", "subbase salvage value", kRigid, 0.0, 100.0,
     member<&DesignRecord::SVSB>(), {}, "rigid.svsb"},
    {"PCTYPE", K::Text, S::RigidSlab, 1, 1, 10, 0, "", "slab type (type of construction)", kRigid, 0.0, 0.0,
     member<&DesignRecord::PCTYPE>(), {}, "rigid.pctype"},
    {"EC", K::Real, S::RigidSlab, 1, 11, 10, 0, "psi", "PCC elastic modulus", kRigid, 2000000.0, 6000000.0,
     member<&DesignRecord::EC>(), {}, "rigid.ec"},
    {"SC", K::Real, S::RigidSlab, 1, 21, 5, 0, "psi", "PCC modulus of rupture", kRigid, 500.0, 900.0,
     member<&DesignRecord::SC>(), {}, "rigid.sc"},
    {"UCPCC", K::Real, S::RigidSlab, 1, 26, 10, 0, "$/CY", "PCC unit cost", kRigid, 0.0, 500.0,
     member<&DesignRecord::UCPCC>(), {}, "rigid.ucpcc"},
    {"SVPCC", K::Real, S::RigidSlab, 1, 36, 5, 0, "percent", "slab salvage value", kRigid, 0.0, 100.0,
     member<&DesignRecord::SVPCC>(), {}, "rigid.svpcc"},
    {"AJ", K::Real, S::RigidStructure, 1, 1, 5, 0, "", "load transfer coefficient", kRigid, 2.2, 4.4,
     member<&DesignRecord::AJ>(), {}, "rigid.aj"},
    {"CD", K::Real, S::RigidStructure, 1, 6, 5, 0, "", "drainage coefficient", kRigid, 0.7, 1.25,
     member<&DesignRecord::CD>(), {}, "rigid.cd"},
    {"ALS", K::Real, S::RigidStructure, 1, 11, 5, 0, "", "loss of support factor", kRigid, 0.0, 3.0,
     member<&DesignRecord::ALS>(), {}, "rigid.als"},
    {"OCRIP(1)", K::Real, S::RigidCosts, 1, 1, 10, 0, "$/linear ft", "other costs of the rigid initial pavement: shoulders", kRigid, 0.0, 500.0,
     element<&DesignRecord::OCRIP, 1>(), {}, "costs.ocrip"},
    {"OCRIP(2)", K::Real, S::RigidCosts, 1, 11, 10, 0, "$/linear ft", "other costs of the rigid initial pavement: drainage", kRigid, 0.0, 500.0,
     element<&DesignRecord::OCRIP, 2>(), {}, "costs.ocrip"},
    {"OCRIP(3)", K::Real, S::RigidCosts, 1, 21, 10, 0, "$/linear ft", "other costs of the rigid initial pavement: mobilization", kRigid, 0.0, 500.0,
     element<&DesignRecord::OCRIP, 3>(), {}, "costs.ocrip"},
    {"OCRIP(4)", K::Real, S::RigidCosts, 1, 31, 10, 0, "years", "other costs of the rigid initial pavement: year maintenance begins", kRigid, 0.0, 30.0,
     element<&DesignRecord::OCRIP, 4>(), {}, "costs.ocrip"},
    {"OCRIP(5)", K::Real, S::RigidCosts, 1, 41, 10, 0, "$/lane mile/year", "other costs of the rigid initial pavement: yearly increase of maintenance", kRigid, 0.0, 5000.0,
     element<&DesignRecord::OCRIP, 5>(), {}, "costs.ocrip"},
    {"CODE(3)", K::Code, S::OverlayCode, 1, 1, 1, 0, "", "\"R\": rigid overlay, otherwise flexible", kDesign | kOverlay, 0.0, 0.0,
     element<&DesignRecord::CODE, 3>(), {'R', "a rigid overlay", "a flexible overlay", "rigid", "flexible", 'F'}, "overlay.kind"},
    {"CODE(5)", K::Code, S::OverlayCode, 1, 2, 1, 0, "", "\"X\": remaining-life traffic without the reliability term", kDesign | kOverlay, 0.0, 0.0,
     element<&DesignRecord::CODE, 5>(), {'X', "overlay traffic without the reliability term", "overlay traffic with the reliability term", "without-reliability", "with-reliability", ' '}, "overlay.remaining_life"},
    {"PPFOV1", K::Real, S::Overlay, 1, 1, 5, 0, "years", "performance period of the first flexible overlay", kDesign | kFlexibleOverlay, 5.0, 30.0,
     member<&DesignRecord::PPFOV1>(), {}, "overlay.ppfov1"},
    {"PIFOV", K::Real, S::Overlay, 1, 6, 5, 0, "", "serviceability after overlay construction (flexible)", kDesign | kFlexibleOverlay, 3.5, 5.0,
     member<&DesignRecord::PIFOV>(), {}, "overlay.pifov"},
    {"SOFOV", K::Real, S::Overlay, 1, 11, 5, 0, "", "overall standard deviation (flexible overlay)", kDesign | kFlexibleOverlay, 0.3, 0.5,
     member<&DesignRecord::SOFOV>(), {}, "overlay.sofov"},
    {"OVTYPE", K::Text, S::Overlay, 1, 16, 10, 0, "", "flexible overlay material type", kDesign | kFlexibleOverlay, 0.0, 0.0,
     member<&DesignRecord::OVTYPE>(), {}, "overlay.ovtype"},
    {"AOV", K::Real, S::Overlay, 1, 26, 5, 0, "", "layer coefficient of the overlay material", kDesign | kFlexibleOverlay, 0.2, 0.5,
     member<&DesignRecord::AOV>(), {}, "overlay.aov"},
    {"THMOV", K::Real, S::Overlay, 1, 31, 5, 0, "in.", "minimum flexible overlay thickness", kDesign | kFlexibleOverlay, 0.0, 4.0,
     member<&DesignRecord::THMOV>(), {}, "overlay.thmov"},
    {"PIROV", K::Real, S::Overlay, 1, 6, 5, 0, "", "serviceability after overlay construction (rigid)", kDesign | kRigidOverlay, 3.5, 5.0,
     member<&DesignRecord::PIROV>(), {}, "overlay.pirov"},
    {"SOROV", K::Real, S::Overlay, 1, 11, 5, 0, "", "overall standard deviation (rigid overlay)", kDesign | kRigidOverlay, 0.3, 0.4,
     member<&DesignRecord::SOROV>(), {}, "overlay.sorov"},
    {"ROTYPE", K::Text, S::Overlay, 1, 16, 10, 0, "", "rigid overlay type", kDesign | kRigidOverlay, 0.0, 0.0,
     member<&DesignRecord::ROTYPE>(), {}, "overlay.rotype"},
    {"THMRO", K::Real, S::Overlay, 1, 26, 5, 0, "in.", "minimum rigid overlay thickness", kDesign | kRigidOverlay, 0.0, 6.0,
     member<&DesignRecord::THMRO>(), {}, "overlay.thmro"},
    {"ECOV", K::Real, S::Overlay, 1, 31, 10, 0, "psi", "PCC elastic modulus of the overlay", kDesign | kRigidOverlay, 2000000.0, 6000000.0,
     member<&DesignRecord::ECOV>(), {}, "overlay.ecov"},
    {"SCOV", K::Real, S::Overlay, 1, 41, 5, 0, "psi", "PCC modulus of rupture of the overlay", kDesign | kRigidOverlay, 500.0, 900.0,
     member<&DesignRecord::SCOV>(), {}, "overlay.scov"},
    {"AJOV", K::Real, S::Overlay, 1, 46, 5, 0, "", "load transfer coefficient of the overlay", kDesign | kRigidOverlay, 2.2, 4.4,
     member<&DesignRecord::AJOV>(), {}, "overlay.ajov"},
    {"BCOV", K::Real, S::Overlay, 1, 51, 5, 0, "", "bond coefficient of the overlay", kDesign | kRigidOverlay, 0.5, 2.0,
     member<&DesignRecord::BCOV>(), {}, "overlay.bcov"},
    {"CDOV", K::Real, S::Overlay, 1, 56, 5, 0, "", "drainage coefficient of the overlay", kDesign | kRigidOverlay, 0.7, 1.25,
     member<&DesignRecord::CDOV>(), {}, "overlay.cdov"},
    {"ALSOV", K::Real, S::Overlay, 1, 61, 5, 0, "", "loss of support factor of the overlay", kDesign | kRigidOverlay, 0.0, 3.0,
     member<&DesignRecord::ALSOV>(), {}, "overlay.alsov"},
    {"OCFOV(1)", K::Real, S::OverlayCosts, 1, 1, 10, 0, "$/CY", "costs of the flexible overlay: unit cost", kDesign | kFlexibleOverlay, 0.0, 300.0,
     element<&DesignRecord::OCFOV, 1>(), {}, "costs.ocfov"},
    {"OCFOV(2)", K::Real, S::OverlayCosts, 1, 11, 10, 0, "percent", "costs of the flexible overlay: salvage value", kDesign | kFlexibleOverlay, 0.0, 100.0,
     element<&DesignRecord::OCFOV, 2>(), {}, "costs.ocfov"},
    {"OCFOV(3)", K::Real, S::OverlayCosts, 1, 21, 10, 0, "$/linear ft", "costs of the flexible overlay: shoulders", kDesign | kFlexibleOverlay, 0.0, 500.0,
     element<&DesignRecord::OCFOV, 3>(), {}, "costs.ocfov"},
    {"OCFOV(4)", K::Real, S::OverlayCosts, 1, 31, 10, 0, "$/linear ft", "costs of the flexible overlay: mobilization", kDesign | kFlexibleOverlay, 0.0, 500.0,
     element<&DesignRecord::OCFOV, 4>(), {}, "costs.ocfov"},
    {"OCFOV(5)", K::Real, S::OverlayCosts, 1, 41, 10, 0, "years", "costs of the flexible overlay: year maintenance begins, counted from placement", kDesign | kFlexibleOverlay, 0.0, 20.0,
     element<&DesignRecord::OCFOV, 5>(), {}, "costs.ocfov"},
    {"OCFOV(6)", K::Real, S::OverlayCosts, 1, 51, 10, 0, "$/lane mile/year", "costs of the flexible overlay: yearly increase of maintenance", kDesign | kFlexibleOverlay, 0.0, 5000.0,
     element<&DesignRecord::OCFOV, 6>(), {}, "costs.ocfov"},
    {"OCROV(1)", K::Real, S::OverlayCosts, 1, 1, 10, 0, "$/CY", "costs of the rigid overlay: unit cost", kDesign | kRigidOverlay, 0.0, 300.0,
     element<&DesignRecord::OCROV, 1>(), {}, "costs.ocrov"},
    {"OCROV(2)", K::Real, S::OverlayCosts, 1, 11, 10, 0, "percent", "costs of the rigid overlay: salvage value", kDesign | kRigidOverlay, 0.0, 100.0,
     element<&DesignRecord::OCROV, 2>(), {}, "costs.ocrov"},
    {"OCROV(3)", K::Real, S::OverlayCosts, 1, 21, 10, 0, "$/linear ft", "costs of the rigid overlay: shoulders", kDesign | kRigidOverlay, 0.0, 500.0,
     element<&DesignRecord::OCROV, 3>(), {}, "costs.ocrov"},
    {"OCROV(4)", K::Real, S::OverlayCosts, 1, 31, 10, 0, "$/linear ft", "costs of the rigid overlay: mobilization", kDesign | kRigidOverlay, 0.0, 500.0,
     element<&DesignRecord::OCROV, 4>(), {}, "costs.ocrov"},
    {"OCROV(5)", K::Real, S::OverlayCosts, 1, 41, 10, 0, "years", "costs of the rigid overlay: year maintenance begins, counted from placement", kDesign | kRigidOverlay, 0.0, 20.0,
     element<&DesignRecord::OCROV, 5>(), {}, "costs.ocrov"},
    {"OCROV(6)", K::Real, S::OverlayCosts, 1, 51, 10, 0, "$/lane mile/year", "costs of the rigid overlay: yearly increase of maintenance", kDesign | kRigidOverlay, 0.0, 5000.0,
     element<&DesignRecord::OCROV, 6>(), {}, "costs.ocrov"},
};

// One read statement of the reader: the fields of `section` that belong to
// every problem of `applies` (a field of every design belongs to the
// flexible ones), read through `format` from records `first` to `last` of the
// section. A format used up with fields left goes on in the next record of
// the section, as RMOD(13) begins record 6; a statement `per_index` is read
// once for each record of the section, as the five layer records are.
enum class Rec {
  // The enumerators are used as subscripts of kRecords, so both lists must keep the same order. A
  // new statement is added at the same place in each; fits() refuses the build when they differ.
  // Every problem reads the statements up to AnalysisCode, and the rest of this line follows only
  // when CODE(1) is not A.
  ProblemNumber, Title, General, Moduli, AnalysisCode, DesignInputs, PavementCode,
  // Read when CODE(2) is not R, with FlexibleLayer read five times, once per layer.
  FlexibleTraffic, FlexibleLayer, FlexibleCosts,
  // Read in place of the flexible group when CODE(2) is R. RigidTraffic shares its section and
  // format with FlexibleTraffic, and only the mask tells their fields apart.
  RigidTraffic, RigidSubbase, RigidSlab, RigidStructure, RigidCosts,
  // Read only when overlay_follows holds for the record. OverlayCode comes first because its
  // CODE(3) decides which of the two pairs after it is read.
  OverlayCode, FlexibleOverlay, FlexibleOverlayCosts, RigidOverlay, RigidOverlayCosts,
};

// One row of kRecords. The three members at the end have defaults, so a statement that reads a
// single record, the first of its section, can leave them out, as General does.
struct Record {
  Rec id;
  engine::Section section;
  // The bits a field must have for this statement to take it. Adding a bit narrows the choice of
  // fields; it doesn't widen it.
  unsigned applies;
  // Parsed at compile time, both by statement_fits and by read_record, and it must be shorter than
  // kFormatRoom. Descriptors left over after the last field are allowed: (2A1) serves
  // AnalysisCode, which has only CODE(1) to read.
  std::string_view format;
  // Counted within the section and not within the file. Title runs from 2 to 3 because the problem
  // number is the first line of its section, and Moduli runs from 1 to 2 although these are
  // records 5 and 6 of the file.
  int first = 1;
  int last = 1;
  // Tells apart two ways of covering several records. When false, one read takes all the fields
  // from first to last and the format starts over for each new record, as for Title and Moduli.
  // When true, each record is a read of its own with the format taken from the beginning, as for
  // FlexibleLayer.
  bool per_index = false;
};

// The position of a row is the value of its id. The skips in a format must match the gaps in the
// columns of kFields: in the layer format A11 fills columns 1 to 11, 4X passes over 12 to 15, and
// THSPEC and ACOEF follow at 16 and 21, E at 26, then DCOEF, UCOST and SALV at 36, 41 and 46.
inline constexpr Record kRecords[] = {
    {Rec::ProblemNumber, S::Identification, kEvery, "(A6)", 1, 1},
    {Rec::Title, S::Identification, kEvery, "(A60)", 2, 3},
    {Rec::General, S::General, kEvery, "(2F5.0,I5,2F5.0)"},
    {Rec::Moduli, S::Moduli, kEvery, "(12F5.0)", 1, 2},
    {Rec::AnalysisCode, S::AnalysisCode, kEvery, "(2A1)"},
    {Rec::DesignInputs, S::DesignInputs, kDesign, "(8F5.0)"},
    {Rec::PavementCode, S::PavementCode, kDesign, "(2A1)"},
    {Rec::FlexibleTraffic, S::Traffic, kFlexible, "(3F5.0,1X,A1,F8.0,3F5.0)"},
    {Rec::FlexibleLayer, S::FlexibleLayer, kFlexible, "(A11,4X,2F5.0,F10.0,3F5.0)", 1, 5, true},
    {Rec::FlexibleCosts, S::FlexibleCosts, kFlexible, "(5F10.0)"},
    {Rec::RigidTraffic, S::Traffic, kRigid, "(3F5.0,1X,A1,F8.0,3F5.0)"},
    {Rec::RigidSubbase, S::RigidSubbase, kRigid, "(A10,F5.0,2F10.0,F5.0)"},
    {Rec::RigidSlab, S::RigidSlab, kRigid, "(A10,F10.0,F5.0,F10.0,F5.0)"},
    {Rec::RigidStructure, S::RigidStructure, kRigid, "(3F5.0)"},
    {Rec::RigidCosts, S::RigidCosts, kRigid, "(5F10.0)"},
    {Rec::OverlayCode, S::OverlayCode, kDesign | kOverlay, "(2A1)"},
    {Rec::FlexibleOverlay, S::Overlay, kDesign | kFlexibleOverlay, "(3F5.0,A10,2F5.0)"},
    {Rec::FlexibleOverlayCosts, S::OverlayCosts, kDesign | kFlexibleOverlay, "(6F10.0)"},
    // The rigid overlay serves to the end of the analysis period: columns
    // 1-5 hold no period and are skipped.
    {Rec::RigidOverlay, S::Overlay, kDesign | kRigidOverlay, "(5X,2F5.0,A10,F5.0,F10.0,5F5.0)"},
    {Rec::RigidOverlayCosts, S::OverlayCosts, kDesign | kRigidOverlay, "(6F10.0)"},
};

// The longest format a read statement may have, in characters.
inline constexpr std::size_t kFormatRoom = 48;
// The most fields one read statement takes.
inline constexpr std::size_t kMostItems = 24;

// Looks the statement up by position without searching, which is right only because fits() has
// checked that each id equals its row number.
constexpr const Record& record(Rec r) { return kRecords[static_cast<std::size_t>(r)]; }

// Whether field f is read by the statement of r that reads `index`.
constexpr bool reads(const Record& r, const Field& f, int index) {
  // The masked value is compared with the whole of r.applies and not with zero: sharing one bit is
  // not enough. The rigid overlay's PIROV shares kDesign with the flexible overlay statement but
  // lacks kFlexibleOverlay, so that statement leaves it alone; with a looser test both PIFOV and
  // PIROV would claim columns 6 to 10.
  if (f.section != r.section || (f.applies & r.applies) != r.applies) return false;
  // A statement read once per record takes just the fields of the record asked for: index 3 gives
  // the seven fields of layer 3.
  if (r.per_index) return f.index == index;
  // Here the index argument plays no part, since a single read covers the whole range of records.
  return f.index >= r.first && f.index <= r.last;
}

// The fields one statement reads, as rows of the table, in the order it
// reads them.
struct Items {
  // Row numbers of kFields and not pointers, filled from the front. Entries from n onward are left
  // at 0, which is also the number of a real row, so a loop over them has to stop at n.
  std::array<short, kMostItems> row{};
  int n = 0;
};

// One pass over the table, keeping its order. General gives rows 3 to 7, PERIOD to SHLDW, and
// Moduli gives rows 8 to 31, the 24 seasons. The result may be empty, and statement_fits treats
// that as an error.
constexpr Items items_of(std::span<const Field> fields, const Record& r, int index) {
  Items it;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (reads(r, fields[i], index)) {
      // Tested before the store below. Moduli fills all 24 places exactly, so only a 25th matching
      // field gets here; a statement that needs more calls for a larger kMostItems.
      if (it.n == static_cast<int>(kMostItems)) rec::detail::format_error("schema: too many fields in one statement");
      // The cast to short loses nothing, as the table has fewer than 200 rows.
      it.row[static_cast<std::size_t>(it.n++)] = static_cast<short>(i);
    }
  return it;
}

// The descriptor a field of this kind has to be read through. Text and Code both fall to A, a code
// being read as a single character.
constexpr rec::Op op_of(engine::Kind k) {
  return k == engine::Kind::Real ? rec::Op::F : k == engine::Kind::Integer ? rec::Op::I : rec::Op::A;
}

// The counterpart of op_of for the record's side: Text and Code are both kept as texts, so a
// code's member must be a text of its width, one character.
constexpr rec::Kind stored_as(engine::Kind k) {
  return k == engine::Kind::Real ? rec::Kind::Real : k == engine::Kind::Integer ? rec::Kind::Int : rec::Kind::Text;
}

// Whether the fields statement r reads for `index` meet the descriptors of
// its format in turn: the same columns (X skips columns; a format used up
// goes on in column 1 of the section's next record), width, decimals and
// kind, and the record keeps each as that kind.
constexpr bool statement_fits(std::span<const Field> fields, const Record& r, int index) {
  // Checked before the format is parsed into a buffer of kFormatRoom. The comparison is strict, so
  // 47 characters is the longest format that passes.
  if (r.format.size() >= kFormatRoom) return false;
  const rec::Parsed<kFormatRoom> p = rec::parse<kFormatRoom>(r.format);
  const Items it = items_of(fields, r, index);
  // A statement that selects no field at all points to a wrong section, mask or index in one of
  // the tables, so it fails instead of passing with nothing to compare.
  if (it.n == 0) return false;
  // The state of the walk: pos is the descriptor in use, used is how many of its repeats are
  // spent, and column is where the next descriptor starts, counted from 1. All three carry over
  // from one field to the next.
  int pos = 0, used = 0, column = 1;
  // The section's record the walk stands in. A statement per index starts at its own record; the
  // others start at first and move on when the format is used up.
  int at = r.per_index ? index : r.first;
  for (int k = 0; k < it.n; ++k) {
    const Field& f = fields[static_cast<std::size_t>(it.row[static_cast<std::size_t>(k)])];
    // Each turn either takes the data descriptor for field k and leaves the loop, or passes over
    // something that holds no data, a skip or the end of the format, and looks again.
    while (true) {
      // Reached only with a field still to place, so the format starts over in the next record.
      // After RMOD(12), the twelfth repeat of 12F5.0, pos equals the number of descriptors; the
      // walk goes back to descriptor 0 and column 1 with at raised from 1 to 2, where RMOD(13) has
      // to be.
      if (pos == p.nd) {
        // A format made only of skips would be walked round and round without ever taking a field,
        // so this test is what guarantees that the loop ends.
        if (p.ndata == 0) return false;
        pos = used = 0;
        column = 1;
        ++at;
        continue;
      }
      const rec::Desc& x = p.desc[pos];
      // Moves the column on without using up a field. The rigid overlay format begins with 5X, so
      // its first field, PIROV, is expected in column 6 and not in column 1.
      if (x.op == rec::Op::X) { column += x.w; ++pos; continue; }
      if (!rec::is_data(x.op) || x.op == rec::Op::E) return false;
      // Position and shape are compared together. For the layer statement at index 2, at is 2, and
      // after A11 and 4X the column is 16, so the row of THSPEC(2) must say index 2, column 16,
      // width 5 and decimals 0; any other value ends the check with false.
      if (x.op != op_of(f.kind) || f.index != at || f.first_column != column || f.width != x.w ||
          f.decimals != x.d)
        return false;
      // The row's kind has met the format; this makes sure the member behind it has the matching
      // type. An integer member in a row marked Real would otherwise reach the reader through the
      // wrong branch of FieldRef.
      if (f.store.kind != stored_as(f.kind)) return false;
      // The width must fill the text exactly, so a read neither cuts characters off nor leaves
      // some of the member unset. A text made longer in DesignRecord needs its width and its
      // format changed with it.
      if (f.store.kind == rec::Kind::Text && f.store.chars != static_cast<std::size_t>(f.width)) return false;
      column += x.w;
      // A repeated descriptor is shared by consecutive fields. In General's (2F5.0,I5,2F5.0),
      // PERIOD and DISRAT use up the first 2F5.0 at columns 1 and 6, and only then does pos move
      // on to the I5 for NLANES at column 11.
      if (++used == x.rep) { ++pos; used = 0; }
      break;
    }
  }
  // All the fields are placed. Descriptors that remain are not an error, since a read ends with
  // its last field.
  return true;
}

// Every statement fits its format, and every field is read by a statement.
constexpr bool fits(std::span<const Field> fields, std::span<const Record> records) {
  // First pass: from the statements to the fields. It catches a field in the wrong column, of the
  // wrong kind or out of order.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // Keeps record() honest. Two rows of kRecords exchanged would each still fit their own format,
    // yet the reader would fetch one statement when asking for the other.
    if (static_cast<std::size_t>(r.id) != i) return false;
    // A statement per index is checked once for each of its records, so all five layers are
    // compared with the layer format; the others are checked in one walk that starts at first.
    for (int k = r.first; k <= (r.per_index ? r.last : r.first); ++k)
      if (!statement_fits(fields, r, k)) return false;
  }
  // Second pass: from the fields to the statements. The first pass can't notice a row that no
  // statement selects, as such a row is simply absent from every list, and its input would never
  // be filled by the reader.
  for (const Field& f : fields) {
    bool read = false;
    // The last argument matters only to statements per index, which are asked about the field's
    // own index; for the others reads() uses the range from first to last.
    for (const Record& r : records) read = read || reads(r, f, r.per_index ? f.index : r.first);
    if (!read) return false;
  }
  return true;
}

// Evaluated in every source file that includes this header, so a change to one side only, such as
// widening UCOST to 10 columns without changing the layer format, stops the build. The check
// covers columns, widths, decimals, kinds and order. The name, unit, meaning, key, typical range
// and choice of member are not compared with anything, so they need care by hand when a row is
// copied to make a new one.
static_assert(fits(kFields, kRecords), "the fields do not fit their record's format");

// The row of the table of a field.
constexpr std::size_t row_of(const Field& f) { return static_cast<std::size_t>(&f - kFields); }

}  // namespace tolvan::input
