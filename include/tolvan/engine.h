#pragma once
// The TOLVAN engine: the one way in for every program built on it.
//
//   auto p = tolvan::engine::Problem::read(text_of_the_input_file, "FLEX.DAT");
//   p.set("RELIAB", 99);
//   tolvan::engine::Result r = tolvan::engine::solve(p);
//   if (r.status == tolvan::engine::Status::Ok) use(r.layers[0].thickness);
//
// A problem is the text of its input data file, read exactly as TOLVAN1A
// reads it. Changing an input by name writes the value into its columns and
// reads the problem again, so a changed problem solves to exactly what
// TOLVAN1A gives on the file edited in those columns. Solving touches no
// file and keeps nothing between calls: any number of threads may solve
// different problems at once. Failures are values in the result.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::engine {

// The version of the project, "MAJOR.MINOR.PATCH".
std::string_view version();

// ------------------------------------------------------------ named inputs

enum class Kind { Real, Integer, Code, Text };

// The problems an input belongs to (a mask of these bits).
enum Applies : unsigned {
  kAnalysis = 1u << 0,               // CODE(1) "A": analysis only
  kFlexible = 1u << 1,               // a flexible initial pavement
  kRigid = 1u << 2,                  // a rigid initial pavement
  kFlexibleOverlay = 1u << 3,        // a flexible overlay follows
  kRigidOverlay = 1u << 4,           // a rigid overlay follows
  kEvery = kAnalysis | kFlexible | kRigid,
  kDesign = kFlexible | kRigid,
  kOverlay = kFlexibleOverlay | kRigidOverlay,
};

// Where an input stands in the input data file. The record number of the
// design and overlay sections depends on the problem (see
// Problem::record_of); `section` names the record as the README's table does.
enum class Section {
  Identification,   // records 1-3
  General,          // record 4
  Moduli,           // records 5 and 6
  AnalysisCode,     // record 7
  DesignInputs,     // record 8
  PavementCode,     // record 9
  Traffic,          // record 10
  FlexibleLayer,    // records 11-15, one per layer
  FlexibleCosts,    // record 16
  RigidSubbase,     // record 11
  RigidSlab,        // record 12
  RigidStructure,   // record 13
  RigidCosts,       // record 14
  OverlayCode,      // record 17 (flexible) or 15 (rigid)
  Overlay,          // the overlay record, after the overlay code
  OverlayCosts,     // the overlay cost record, last
};

// The letter of a code that means something, and what it and any other
// character mean ("R": "a rigid overlay", otherwise "a flexible overlay").
// The letter counts only in upper case. The readable problem format writes
// a code as a word: `word` for the letter ("rigid"), `otherwise_word` for
// the character `otherwise_letter` that stands for anything else ("flexible"
// for 'F'); "" where the format has no word for it.
struct CodeLetter {
  char letter = 0;
  std::string_view meaning;
  std::string_view otherwise;
  std::string_view word;
  std::string_view otherwise_word;
  char otherwise_letter = ' ';
};

struct NamedInput {
  std::string_view name;     // "RELIAB", "RMOD(3)", "ACOEF(2)", "CODE(2)", "LAYDES(1)"
  Kind kind;
  Section section;
  int index;                 // the record within its section: layer k, season row; else 1
  int first_column;          // columns first_column .. first_column + width - 1
  int width;
  int decimals;              // the d of an Fw.d field (the value of digits without a point is divided by 10^d)
  std::string_view unit;     // "percent", "psi", "in.", "years", "" for none
  std::string_view meaning;  // one line
  unsigned applies;          // a mask of Applies
  double typical_low;        // a typical engineering range (both 0 for codes and texts)
  double typical_high;
  CodeLetter code;           // for a code; empty otherwise
  std::string_view key;      // its key in the readable problem format: "design.reliab", "roadbed.moduli"
};

// Every input field of every shape, in the order of the records.
std::span<const NamedInput> named_inputs();
// The input of this name (upper or lower case), or nullptr.
const NamedInput* find_input(std::string_view name);

// The text, at most `input.width` characters and right-justified in them,
// that writes `value` into the input's columns with as many digits as fit;
// nullopt when no text of that width holds it (or it is not a whole number
// for an integer field). A real the plain digits hold only in part is
// written with the most significant digits the columns take, as digits
// times a power of ten where that keeps more of it (104999 in five columns
// is "105E3", 0.000123 is "12E-5").
std::optional<std::string> field_text(const NamedInput& input, double value);

// An input that cannot be read or set: unknown name, not part of this
// problem, a value that does not fit its columns.
struct InputError : std::runtime_error {
  std::string name;
  InputError(std::string input, const std::string& what) : std::runtime_error(what), name(std::move(input)) {}
};

// ------------------------------------------------------------- failures

// A text as TOLVAN1A's messages show a name: every control character as a
// caret and a letter (^I for a tab, ^M for a carriage return, ^? for code
// 127) and every byte beyond ASCII as its code in hexadecimal between angle
// brackets (<EF><BB><BF> for a UTF-8 byte-order mark).
std::string visible_text(std::string_view text);

// The kinds of read failure, by the number TOLVAN1A prints.
enum class ReadFailureKind : int {
  HardData = 1, DeviceName, Operation, FileSystem, DeviceOffline, LostFile, FileName, DeviceFull,
  UnknownDevice, FileNotFound, ProtectedFile, FileInUse, FileNotOpen, DataFormat, LineTooLong, Locking,
  ListDirected, Blocking
};
// Its name as TOLVAN1A prints it: "Data format".
std::string_view name_of(ReadFailureKind kind);

// The error codes of read failures. A refusal by the operating system is
// SystemRefusal plus the system's error number.
enum class ReadFailureCode : int {
  BadName = 1027,        // a file name holds a character names cannot hold
  SystemRefusal = 1030,  // plus the system's error number
  NotFound = 1032,       // a file to be opened as existing does not exist
  NoDirectory = 1033,    // ... nor does its directory
  BadReal = 1236,        // an F field that is not a number or out of range
  LineTooLong = 1273,    // an input line longer than 131 characters
  BadInteger = 1274,     // an I field that is not a whole number of 32 bits
  EndOfFile = 1298,      // a read needs a record after the end of the file
};

// A file or record that cannot be read, as TOLVAN1A reports it.
struct ReadFailure {
  ReadFailureKind kind = ReadFailureKind::Operation;
  std::string kind_name;  // name_of(kind)
  ReadFailureCode code = ReadFailureCode::EndOfFile;  // the number TOLVAN1A prints: static_cast<int>(code)
  std::string file;       // the file name
  int record = 0;         // the record being read (0 when none)
  int first_column = 0;   // the field's columns (0 when none)
  int last_column = 0;
  std::string where;      // "reading record 10, columns 18-25"
  std::string message;    // the lines TOLVAN1A prints, joined by "\n", without the empty first line
};

// A design step without a result for the inputs.
struct DesignFailure {
  std::string step;       // the equation or step that has no result: "ZRCALC"
  std::string caller;     // the design step that called it: "FLXDES" (empty when the step is a design)
  std::string quantity;   // "R"
  long double value = 0;  // its value
  std::string condition;  // "is not below 100"
  std::string inputs;     // the inputs to look at
  std::string message;    // the lines TOLVAN1A prints, joined by "\n", without the empty first line
};

// --------------------------------------------------- the design guide's tables

// The class of road a problem names, and its setting.
enum class RoadClass { Interstate, PrincipalArterial, Collector, Local };
enum class Setting { Urban, Rural };
// The quality of drainage of a layer.
enum class DrainageQuality { Excellent, Good, Fair, Poor, VeryPoor };

// "interstate", "principal arterial", "collector", "local"; "urban", "rural";
// "excellent", "good", "fair", "poor", "very poor". The *_named functions take
// exactly these words, and give nullopt for any other.
std::string_view name_of(RoadClass c);
std::string_view name_of(Setting s);
std::string_view name_of(DrainageQuality q);
std::optional<RoadClass> road_class_named(std::string_view name);
std::optional<Setting> setting_named(std::string_view name);
std::optional<DrainageQuality> drainage_quality_named(std::string_view name);

struct GuideRange {
  float low = 0;
  float high = 0;
  bool holds(float x) const { return x >= low && x <= high; }
};

// The recommended reliability, percent, of a class of road: urban 85-99.9,
// rural 80-99.9 for an interstate or other freeway; 80-99 and 75-95 for a
// principal arterial; 80-95 and 75-95 for a collector; 50-80 for a local
// road. Without a setting, the range that covers both.
GuideRange reliability_range(RoadClass c, std::optional<Setting> s);
// The usual overall standard deviation: 0.40-0.50 flexible, 0.30-0.40 rigid.
GuideRange deviation_range(bool rigid);
// The least terminal serviceability of a class: 2.5 for the major highways
// (interstates, principal arterials), 2.0 for roads of lower traffic.
float least_terminal_serviceability(RoadClass c);

// The bands of the percent of time a layer is exposed to moisture levels
// near saturation: 0 less than 1 %, 1 from 1 % to less than 5 %, 2 from 5 %
// to 25 % (5 % itself is taken in the wetter band), 3 more than 25 %.
int saturation_band(float percent);
inline constexpr std::string_view kSaturationBands[4] = {"less than 1 %", "1 to 5 %", "5 to 25 %",
                                                          "more than 25 %"};
// The drainage coefficient's range in the table: the flexible layer
// coefficient m, or the rigid pavement's Cd; a band, or all bands of the
// quality (nullopt).
GuideRange drainage_range(DrainageQuality q, std::optional<int> band, bool rigid);
// The coefficient of a quality and percent: the middle of its band's range.
float drainage_coefficient(DrainageQuality q, float percent, bool rigid);

// The roadbed resilient modulus of a CBR, psi: MR = 1500 CBR, for
// fine-grained soils of soaked CBR 10 or less (kCbrLimit).
float modulus_of_cbr(float cbr);
inline constexpr float kCbrLimit = 10;

// The layer coefficient the usual correlation gives a granular base
// (a = 0.249 log10 E - 0.977) or subbase (a = 0.227 log10 E - 0.839) of
// modulus E psi, and the difference from it the review lets pass, and the
// largest modulus it takes a layer to be granular at.
float granular_coefficient(bool base, float modulus);
inline constexpr float kCoefficientTolerance = 0.04f;
inline constexpr float kGranularModulusLimit = 60000;

// What a problem says of itself that its columns do not hold: the class of
// road, the quality of drainage behind a drainage coefficient, the CBR
// behind the roadbed moduli, the units it was given in. The readable format
// fills it; a problem read from fixed columns has none. It travels with the
// problem through every change and copy, and the review holds the problem's
// values against it.
struct Drainage {
  DrainageQuality quality = DrainageQuality::Good;
  std::optional<float> saturated_percent;  // none: the quality alone was stated
};
struct Context {
  std::optional<RoadClass> road_class;
  std::optional<Setting> setting;
  std::array<std::optional<Drainage>, 5> layer_drainage;  // DCOEF(1) .. DCOEF(5)
  std::optional<Drainage> slab_drainage;                  // CD
  std::optional<Drainage> overlay_drainage;               // CDOV
  std::vector<float> cbr;  // the CBR of each season the moduli were worked out from
  bool si = false;         // the problem was given in SI units
  bool empty() const;
};

// ------------------------------------------------------------- problems

enum class Pavement { Analysis, Flexible, Rigid };
enum class OverlayKind { None, Flexible, Rigid };

// Which designs a problem has: the initial pavement, the overlay that
// follows it (when its performance period is shorter than the analysis
// period) and whether a second flexible overlay follows the first.
struct Shape {
  Pavement pavement = Pavement::Analysis;
  OverlayKind overlay = OverlayKind::None;
  bool second_overlay = false;
  // "analysis", "flexible", "flexible+flexible-overlay",
  // "flexible+flexible-overlays" (two), "flexible+rigid-overlay", "rigid",
  // "rigid+flexible-overlay", "rigid+rigid-overlay".
  std::string name() const;
  // The mask of Applies bits of this shape.
  unsigned applies() const;
};

// The record number of the input in a problem of this shape, or 0 when it
// is not part of such a problem.
int record_of(const NamedInput& input, const Shape& shape);
// How many records a problem of this shape needs: 7, 14, 16, 17 or 19.
int records_needed(const Shape& shape);

class Problem {
 public:
  // Reads the text of an input data file exactly as TOLVAN1A reads it; a
  // text that cannot be read gives a problem whose read_failure() says why.
  static Problem read(std::string text, std::string file_name = "PROBLEM.DAT");

  Problem(const Problem&);
  Problem& operator=(const Problem&);
  Problem(Problem&&) noexcept;
  Problem& operator=(Problem&&) noexcept;
  ~Problem();

  bool ok() const;                                    // the text reads as a problem
  const std::optional<ReadFailure>& read_failure() const;
  const std::string& text() const;                    // the input data file as it stands now
  const std::string& file_name() const;
  Shape shape() const;                                // as far as the reading got
  std::string problem_number() const;                 // columns 1-6 of record 1
  std::array<std::string, 2> title() const;

  // The records of the text as TOLVAN1A splits them (CR LF ends a record,
  // code 26 ends the file); records after the last one it needs included.
  std::vector<std::string> records() const;
  // How many records the problem needs (7 to 19), as far as its codes and
  // periods can be read.
  int records_needed() const;
  // The record number of the input in this problem, or 0 when it is not
  // part of this problem's shape.
  int record_of(const NamedInput& input) const;

  // Where the reader takes each field of a record from the record's text as
  // it stands: the fields in the order they are read, with the columns the
  // format skips and the rest of the line after the last field (input
  // nullptr) between and after them. A comma inside a number ends it at the
  // comma and every later field starts after it. Empty for a record the
  // problem does not need.
  struct TakenField {
    const NamedInput* input = nullptr;
    int first_column = 0;
    int last_column = 0;  // a field cut short by a comma: the comma's column
    bool comma = false;
  };
  std::vector<TakenField> fields_taken(int record) const;

  // How many seasons of roadbed moduli the designs use (RMOD(1) up to the
  // first that is not positive) and how many layers a flexible pavement has
  // (layer 1, then each while its coefficient is positive), as read.
  int seasons() const;
  int layers() const;

  // The value of a real or integer input as stored (a 32-bit real), or the
  // text of a code or text input. Throws InputError for an unknown name or an
  // input that is not part of this problem.
  double value(std::string_view name) const;
  std::string text_of(std::string_view name) const;

  // Writes the value into the input's columns and reads the problem again.
  // Throws InputError (naming the input) when the name is unknown, the input
  // is not part of this problem, or the value does not fit its columns; the
  // problem is then unchanged. A change of a code or a period may change the
  // problem's shape and the records it needs.
  void set(std::string_view name, double value);
  void set_text(std::string_view name, std::string_view text);
  // Several changes, each as set or set_text makes it, with the text read
  // again once at the end (and after a change of a code or a period, which
  // moves the records after it): the problem set_all leaves is the one the
  // changes made one by one leave. Throws as they do for the first change
  // that cannot be made; the problem is then unchanged.
  struct Change {
    std::string name;
    std::optional<double> value;  // for a real or integer
    std::string text;             // for a code or text
  };
  void set_all(std::span<const Change> changes);

  // What the problem says of itself beyond its columns (none for a problem
  // read from fixed columns); the changes above keep it.
  const Context& context() const;
  void set_context(Context context);

  struct Impl;  // the engine's own

 private:
  explicit Problem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend struct Solver;
};

// -------------------------------------------------------------- results

// ProgramFault: the program itself failed (out of memory, an internal
// error); `message` holds the lines TOLVAN1A shows for it.
enum class Status { Ok, ReadFailure, DesignFailure, ProgramFault };

// The stages of a strategy: the initial pavement and the overlays after it.
enum class Stage { Initial, Overlay1, Overlay2 };

// ------------------------------------------------------ engineering review

// How much a finding weighs. Unacceptable: the design cannot be built or does
// not serve the analysis period, and no command ranks it, marks it cheapest
// or counts it as a win. Review: an engineer should look at it.
enum class Severity { Review, Unacceptable };

// What the review found. Each code has one text name, the same in every
// table, JSON and Python ("THICKNESS_NEGATIVE"): code_name gives it.
enum class FindingCode {
  ThicknessNegative,           // a layer thinner than nothing
  ThicknessBelowMinimum,       // thinner than can be built (graded)
  LayerUnprotected,            // layers above short of the number required over the material beneath (graded)
  YearsUnserved,               // the stages end before the analysis period
  ServesBeyondPeriod,          // the last stage serves past it
  MaintenancePastPeriod,       // maintenance priced past it
  InputOutsideRange,           // an input outside its typical range
  MinimumGoverns,              // a minimum, not the traffic, decides a thickness
  LayerStifferBelow,           // a layer stiffer than the one above it
  CoefficientModulusMismatch,  // a granular layer's coefficient far from what its modulus gives
  ReliabilityBelowClass,       // reliability below the range of the class of road
  ReliabilityAboveClass,       // reliability above it
  DeviationOutsideUsual,       // overall standard deviation outside the usual range of the pavement type
  ServiceabilityBelowClass,    // terminal serviceability below the class of road's
  DrainageOutsideQuality,      // a drainage coefficient outside the table's range for the quality stated
  CbrBeyondCorrelation,        // a roadbed modulus from a CBR above 10
};

// "THICKNESS_NEGATIVE", ...; the code of such a name (exact), or nullopt.
std::string_view code_name(FindingCode code);
std::optional<FindingCode> finding_code_named(std::string_view name);

// One remark of the engineering review of a solved problem. The review reads
// the designs and costs as solved and never changes them.
struct Finding {
  FindingCode code = FindingCode::InputOutsideRange;  // see finding_codes(); code_name(code) is its text
  Severity severity = Severity::Review;
  std::optional<Stage> stage;  // the stage it concerns; none for an input
  int layer = 0;               // the flexible layer (1 the surface), 0 for none
  std::string quantity;        // "TH(3)", "SN(1-2)", "PPFOV1", "years unserved"
  double value = 0;            // its value
  double limit = 0;            // what it is held against (the required number, the minimum, the period)
  std::string message;         // one sentence
};

// "review" or "unacceptable".
std::string_view severity_text(Severity s);

// Every finding code with its severity, what it means and what to do about
// it. A graded code is a review finding when what is missing is within the
// construction step (ReviewOptions) and `severity` beyond it.
struct FindingCodeInfo {
  FindingCode code;
  std::string_view name;  // code_name(code)
  Severity severity;
  bool graded;
  std::string_view meaning;
  std::string_view action;
};
std::span<const FindingCodeInfo> finding_codes();

// The limits the review holds the designs against.
struct ReviewOptions {
  float min_bound = 1;    // in.: the thinnest asphalt surface, slab or overlay worth building
  float min_unbound = 4;  // in.: the thinnest base, subbase or rigid subbase worth building
  // in.: the construction step, the most a shortfall of protection or of a
  // minimum may be and still be a review finding (more is unacceptable);
  // none: 0.5 in., or 10 mm for a problem given in SI (Context::si).
  std::optional<float> construction_step;
};

struct Layer {
  std::string description;    // LAYDES(k)
  float thickness = 0;        // TH(k), in. as built
  float specified = 0;        // THSPEC(k): zero or negative means designed
  float coefficient = 0;      // ACOEF(k)
  float drainage = 0;         // DCOEF(k)
  float modulus = 0;          // E(k), psi
  float sn_required = 0;      // SNTOP(k): the structural number required of layers 1 to k
  float structural_number = 0;  // ACOEF(k) * DCOEF(k) * TH(k) of this layer
};

struct Overlay {
  OverlayKind kind = OverlayKind::None;
  std::string type;             // OVTYPE or ROTYPE
  float thickness = 0;          // in.
  float year_placed = 0;        // years after opening
  float life = 0;               // performance life as the report shows it (years)
  float allowable_esal = 0;     // W18OV1 or W18OV2
  float structural_number = 0;  // SNOV1 or SNOV2 of a flexible overlay
};

// The ten life-cycle costs in $/SY, present worth, in the summary's order.
struct Costs {
  float initial_construction = 0;  // CCIP
  float maintenance = 0;           // CMIP
  float salvage = 0;               // CSIP (negative)
  float overlay1_construction = 0; // CCOV1
  float overlay1_maintenance = 0;  // CMOV1
  float overlay1_salvage = 0;      // CSOV1
  float overlay2_construction = 0; // CCOV2
  float overlay2_maintenance = 0;  // CMOV2
  float overlay2_salvage = 0;      // CSOV2
  float total = 0;                 // TNPV
  std::array<float, 10> as_array() const;
  static const std::array<std::string_view, 10>& names();   // "CCIP", "CMIP", ...
  static const std::array<std::string_view, 10>& labels();  // "initial construction", ...
};

// What TOLVAN1A writes for the problem: the three files and the console.
struct Texts {
  std::string report;    // TOLVAN1P.DAT
  std::string summary;   // TOLVAN1S.DAT
  std::string trace;     // TOLVAN1X.DAT
  std::string console;   // standard output
  int exit_status = 0;   // 0, 1 a read failure, 2 a design failure
};

// The serviceability and the costs over time, which a solve gives when
// asked (SolveOptions::history, SolveOptions::cash_flows).

struct ServiceabilityPoint {
  float year = 0;                // years after opening
  float serviceability = 0;      // the serviceability index PSI (NaN where the equation has no value)
  float expected = 0;            // the PSI expected at 50 % reliability (no reliability term), NaN likewise
  float traffic_loss = 0;        // loss caused by the traffic since the stage was built
  float environmental_loss = 0;  // swelling and frost heave since the stage was built
  float esal = 0;                // design-lane 18-kip ESAL since the stage was built
};

// One stage's serviceability from the year it is built to the end of its
// performance period, computed from the performance equation with the
// reliability terms, support and structure its design used.
struct StageServiceability {
  Stage stage = Stage::Initial;
  bool rigid = false;            // slab (rigid equation) or structural number (flexible equation)
  std::string name;              // "initial pavement", "first overlay", "second overlay"
  float start = 0;               // the year it is built
  float end = 0;                 // the end of its performance period
  float initial = 0;             // its initial serviceability
  float terminal = 0;            // the terminal serviceability it was designed for
  float structure = 0;           // the structural number or slab thickness the curve is for
  float required = 0;            // the structural number or slab thickness the design asked for
  // A minimum thickness (or a layer that cannot be thinner than nothing) made
  // the structure stronger than required: the stage ends above its terminal.
  bool raised_to_minimum = false;
  // The bottom layer's thickness is given in the input: the structure on the
  // roadbed was not designed for the terminal serviceability.
  bool specified = false;
  // The start, points a step / 256, / 128, ... / 2 after it (the curve falls
  // fastest there), every whole step between, the end.
  std::vector<ServiceabilityPoint> points;
};

struct ServiceabilityHistory {
  Status status = Status::Ok;
  std::string message;           // the failure lines when not Ok
  float analysis_period = 0;
  std::vector<StageServiceability> stages;  // none for an analysis-only problem
};

// One amount of the life-cycle cost in the year it falls due.
struct CashFlow {
  enum class Kind { Construction, Maintenance, Salvage };
  Stage stage = Stage::Initial;
  Kind kind = Kind::Construction;
  float year = 0;            // years after opening (an overlay may be placed part way through a year)
  float amount = 0;          // $/SY in that year, undiscounted; salvage negative
  float discounted = 0;      // its present worth, $/SY, as the life-cycle cost sums it
  double present_worth = 0;  // the running present worth including this amount
};

struct CashFlows {
  Status status = Status::Ok;
  std::string message;
  float analysis_period = 0;
  float discount_rate = 0;         // DISRAT, percent
  std::vector<CashFlow> flows;     // in order of year (construction, maintenance, salvage within a year)
  // The present worth summed in that order ends at the total net present
  // value within the rounding of 32-bit sums (the cost fields add the same
  // amounts stage by stage); `total` is TNPV itself.
  float total = 0;
};

struct Result {
  Status status = Status::Ok;
  std::string message;  // the failure lines (empty when Ok)
  std::optional<ReadFailure> read_failure;
  std::optional<DesignFailure> design_failure;

  Shape shape;
  std::string problem_number;
  float analysis_period = 0;   // PERIOD, years
  float initial_life = 0;      // performance period of the initial pavement, years
  float allowable_esal = 0;    // W18IP
  float roadbed_modulus = 0;   // ERSEFF, psi (flexible designs)
  float effective_k = 0;       // EFFK, pci (rigid designs)

  std::vector<Layer> layers;   // flexible initial pavement, surface first
  // Rigid initial pavement.
  std::string slab_type;       // PCTYPE
  float slab_thickness = 0;    // THPCC, in.
  std::string subbase_type;    // SBTYPE
  float subbase_thickness = 0; // THSB, in.

  std::vector<Overlay> overlays;  // in the order they are placed
  Costs costs;

  // Results that TOLVAN1A prints as asterisks because they do not fit their
  // columns, each as "NAME (report F10.2)"; the values above are whole.
  std::vector<std::string> overflowing;

  // The engineering review of the designs and costs above (none for a read
  // failure; only the inputs' ranges for a design failure).
  std::vector<Finding> findings;
  // Whether a finding is unacceptable.
  bool unacceptable() const;
  // Ok and no unacceptable finding: a design that may be ranked and priced.
  bool acceptable() const { return status == Status::Ok && !unacceptable(); }

  // Only when asked for.
  std::optional<Texts> texts;
  std::optional<ServiceabilityHistory> history;
  std::optional<CashFlows> cash_flows;
};

// The equivalent uniform annual cost of a net present value over `years` at
// `rate` percent: npv times the capital recovery factor
// i (1 + i)^n / ((1 + i)^n - 1), npv / n at a rate of zero; NaN for a period
// that is not positive or a rate of -100 percent or below. Alternatives with
// different analysis periods compare by it, not by their net present values.
float equivalent_uniform_annual_cost(float npv, float rate, float years);

struct SolveOptions {
  bool texts = false;          // the report, summary, trace and console of TOLVAN1A
  bool history = false;        // the serviceability over time, every history_step years
  float history_step = 0.25f;
  bool cash_flows = false;     // the cash flows of the life-cycle cost
  ReviewOptions review{};      // the limits of the engineering review
};

// Solves the problem once: its designs, costs and what the options ask for.
Result solve(const Problem& problem, const SolveOptions& options = {});

// ------------------------------------------------------------- over time

// The serviceability over time of a solved problem, every `step` years
// (solve with SolveOptions::history).
ServiceabilityHistory serviceability_over_time(const Problem& problem, float step = 0.25f);

// The cash flows of a solved problem's life-cycle cost (solve with
// SolveOptions::cash_flows).
CashFlows cash_flows(const Problem& problem);

}  // namespace tolvan::engine
