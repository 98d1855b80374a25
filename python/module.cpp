// The engine in Python: `import tolvan`. This is the compiled part,
// tolvan._tolvan; the package's __init__.py adds the tables as NumPy arrays
// or pandas DataFrames. Every number a result holds is a 32-bit value; it is
// handed to Python as the double of its shortest text (0.1, not
// 0.10000000149011612), which reads back to the same 32 bits and equals what
// `tolvan run --json` writes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cstring>
#include <thread>
#include <cmath>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/input_description.h"
#include "app/core/input_names.h"
#include "app/operations/load.h"
#include <filesystem>
#include "app/files/output.h"
#include "app/operations/toml_problem.h"
#include "app/operations/toml_edit.h"
#include "app/operations/grid.h"
#include "app/operations/montecarlo.h"
#include "app/operations/network.h"
#include "app/operations/pool.h"
#include "app/operations/study.h"
#include "app/operations/templates.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/render/axle_tables.h"
#include "tolvan/engine.h"

namespace py = pybind11;
namespace engine = tolvan::engine;
namespace app = tolvan::app;

namespace {

// A problem and how its file was read ("LF line ends read as CR LF"), the
// note the tables carry in their message column.
//
// The problem itself is never changed once made: setting an input makes a
// changed copy and puts it in its place, under the GIL. A study or a solve
// takes the problem as it stands (a shared pointer, under the GIL) and reads
// it with the GIL released while other threads set inputs of the same
// tolvan.Problem.
struct PyProblem {
  // Points to a const problem, so a change has to build another object and repoint here. problem()
  // dereferences it without a check, so every PyProblem needs it filled; make_problem does that.
  std::shared_ptr<const engine::Problem> shared;
  std::string note;
  // Kept beside the columns because the columns hold only ESAL0, not the figures it came from. The
  // setters work on a local copy of it and store that copy back only once change() has succeeded,
  // so count and columns stay in step.
  std::optional<app::TrafficCount> count = std::nullopt;  // a TOML problem's traffic count, for ESAL0
  app::Units units = app::Units::Customary;  // the units a TOML problem is written in
  // Stays the text as it was read even after inputs are set: change() does not touch it. to_toml
  // and save take it as the base and edit the current values of the problem into it, so it is not
  // a picture of the present state.
  std::shared_ptr<const std::string> source = nullptr;  // the text of a TOML file it was read from
  // Shared by copies of the problem and not written through. Its settling belongs to the moment of
  // reading or unpickling; after an input is set it may no longer match the columns, which is why
  // solved() takes only the traffic from it and settles again.
  std::shared_ptr<const app::AxleLoads> axles = nullptr;   // a TOML problem's axle traffic, its ESAL0 settled on it
  const engine::Problem& problem() const { return *shared; }
  // Applies all the changes to a private copy and swaps the pointer last, so a throw halfway
  // leaves the old problem in place. It leaves count, units, source and axles alone; a caller that
  // changes a part of the traffic count must store the new count itself afterwards.
  void change(std::span<const engine::Problem::Change> changes) {
    auto changed = std::make_shared<engine::Problem>(*shared);
    changed->set_all(changes);  // throws, leaving this one as it was
    // Only this object's hold on the old problem is dropped here. A solve that copied the pointer
    // before keeps the old problem alive and goes on reading it.
    shared = std::move(changed);
  }
};

// Leaves source and axles null; from_file and the unpickling code fill them in afterwards. With
// only a problem given, the result has an empty note, no traffic count and customary units.
PyProblem make_problem(engine::Problem p, std::string note = {}, std::optional<app::TrafficCount> count = std::nullopt,
                       app::Units units = app::Units::Customary) {
  // The braces fill the fields of PyProblem by position: shared, note, count, units. A new field
  // has to go after these, or this line must change with it.
  return PyProblem{std::make_shared<const engine::Problem>(std::move(p)), std::move(note), std::move(count), units};
}

// A problem solved; with axle traffic its ESAL0 settles anew with the
// design (an input set since may have moved both).
engine::Result solved(const engine::Problem& problem, const std::shared_ptr<const app::AxleLoads>& axles,
                      const engine::SolveOptions& options) {
  // Without axle traffic there is nothing to settle, and a problem that does not read goes
  // straight to the engine, whose result then carries the read failure.
  if (!axles || !problem.ok()) return engine::solve(problem, options);
  // Settling writes a new ESAL0 into the problem it is given. The one passed in is const and may
  // be read by other threads at the same time, so the work is done on a copy that is dropped on
  // return.
  engine::Problem q = problem;
  engine::Result r;
  // The result comes back through the last argument, so there is no separate call to the engine on
  // this path. The account of the settling, which the function returns, is not kept here.
  app::settle_axle_traffic(q, axles->traffic, options, &r);
  return r;
}

// One result with what is needed to write it out later. The file name, note and units are copied
// when the problem is solved, because the Python object may have been changed by the time the
// result is printed or turned into a dict.
struct Solved {
  engine::Result result;
  std::string input;  // the problem's file name
  std::string note;
  app::Units units = app::Units::Customary;  // those the problem is written in
  app::Units typed = app::Units::Customary;  // those its values were typed in (typed_units)
};

// The results of one call: solve_many's fill one block on the workers, and
// each tolvan.Result is a view of one of them, made when Python asks for it.
struct Block {
  // solve_many gives this its full length before the workers start, and each worker then writes
  // only its own element. Growing it while they run would move the elements under them. Once
  // handed to Python it is reached through a pointer to const.
  std::vector<Solved> items;
};

// A block and a position in it. Holding one Result keeps the whole block in memory, so one result
// picked out of a large solve_many call holds all the others of that call too.
struct PyResult {
  std::shared_ptr<const Block> block;
  std::size_t index = 0;
  // No range check here: the index is checked, or counted from the length of the block, where the
  // PyResult is made.
  const Solved& get() const { return block->items[index]; }
};

// The sequence solve_many returns: len(), indexing, iteration, in order.
struct PyResults {
  std::shared_ptr<const Block> block;
};

double value_of(float v) { return app::number_value(v); }

// The bytes of a file as a str: UTF-8, with every byte that is not part of a
// UTF-8 character kept as a lone surrogate (Python's "surrogateescape"), so
// that text.encode("utf-8", "surrogateescape") gives the bytes back.
py::str text_str(const std::string& bytes) {
  // A byte 0xE9 that belongs to no UTF-8 character, for example, becomes the single code point
  // U+DCE9, and encoding with the same error handler turns it back into 0xE9.
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (!s) throw py::error_already_set();
  // The decoder returned a new reference, so it is taken over rather than borrowed; borrowing
  // would add a second count that nothing gives back.
  return py::reinterpret_steal<py::str>(s);
}

// The bytes of a text given from Python: bytes as they are, a str encoded
// back as text_str decodes it.
std::string text_bytes(const py::object& text) {
  // Bytes pass through unchanged, whatever they hold. The test for str comes next, so any other
  // type gets a TypeError instead of an attempt to convert it.
  if (py::isinstance<py::bytes>(text)) return text.cast<std::string>();
  if (!py::isinstance<py::str>(text)) throw py::type_error("the text of a problem is a str or bytes");
  // A lone surrogate outside U+DC80 to U+DCFF stands for no byte, so the encoding fails and
  // Python's own UnicodeEncodeError goes on to the caller.
  PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (!b) throw py::error_already_set();
  return py::reinterpret_steal<py::bytes>(b).cast<std::string>();
}

// Walks the JSON value recursively: arrays become lists and objects dicts, with the keys entered
// in the order the object gives them. Each value comes out as a plain Python object with no tie to
// the JSON it was made from.
py::object json_to_python(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return py::none();
    case nlohmann::json::value_t::boolean: return py::bool_(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return py::int_(j.get<long long>());
    // Kept apart from the signed case because an unsigned value above 9223372036854775807 does not
    // fit a long long and would come out as another number.
    case nlohmann::json::value_t::number_unsigned: return py::int_(j.get<unsigned long long>());
    case nlohmann::json::value_t::number_float: return py::float_(j.get<double>());
    case nlohmann::json::value_t::string: return py::str(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
      py::list l;
      for (const auto& x : j) l.append(json_to_python(x));
      return l;
    }
    case nlohmann::json::value_t::object: {
      py::dict d;
      for (const auto& [k, v] : j.items()) d[py::str(k)] = json_to_python(v);
      return d;
    }
    // Reached by the remaining kinds, binary and discarded values, which have no counterpart here
    // and read as None.
    default: return py::none();
  }
}

// The input a name stands for, by any of its names; a part of a traffic
// count stands for ESAL0.
const engine::NamedInput& input_named(const std::string& name) { return *app::target_named(name).input; }

// Looks in three places: a part of the traffic count is read from p.count, a number from the
// columns, and a code or text as the characters of its field. Problem.inputs() comes through here
// too, so both ways of reading give the same value.
py::object get_input(const PyProblem& p, const std::string& name) {
  const app::NamedTarget t = app::target_named(name);
  // Asked before the switch, because a part of the count also carries the input ESAL0. Without
  // this test, reading aadt would give the value of ESAL0.
  if (t.is_count()) return py::float_(app::value_by_name(p.problem(), p.count, name));
  switch (t.input->kind) {
    case engine::Kind::Integer: return py::int_(static_cast<long long>(p.problem().value(t.input->name)));
    case engine::Kind::Real: {
      // Narrowed to 32 bits first, so that both returns below start from the number the engine
      // holds and not from a wider double.
      const float stored = static_cast<float>(p.problem().value(t.input->name));
      // In the units the problem is written in: of an SI problem the SI
      // value in the fewest digits that come back to what the columns hold.
      if (p.units == app::Units::SI && app::conversion_of(t.input->unit))
        return py::float_(std::strtod(app::si_value_text(*t.input, stored).c_str(), nullptr));
      // Customary problems end here, and so do inputs of an SI problem whose unit has no
      // conversion, since for those the stored value is already the one to show.
      return py::float_(value_of(stored));
    }
    // The kinds that are not numbers, Code and Text, come back as text.
    default: return py::str(p.problem().text_of(t.input->name));
  }
}

// A number given from Python for a number input: an int, a float or what
// has __float__ (not a bool or a str: TypeError), as a double; one beyond
// every double (10**400) does not fit (InputError).
double number_of(const engine::NamedInput& in, const py::handle& value) {
  // bool is tested on its own because in Python it is a subclass of int: True would otherwise pass
  // as 1. A type that is neither int nor float still gets through when it has __float__.
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || py::isinstance<py::bool_>(value) ||
      !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) || py::hasattr(value, "__float__")))
    throw py::type_error(std::string(in.name) + " is a " + app::kind_name(in.kind) + " number: give it an int or float, not a " +
                         py::str(py::type::of(value).attr("__name__")).cast<std::string>());
  // The return value -1.0 is ambiguous: it is the error signal and also a legitimate number. Only
  // the pending Python error tells the two apart, so both are tested together on the next line.
  const double v = PyFloat_AsDouble(value.ptr());
  if (v == -1.0 && PyErr_Occurred()) {
    // Only an overflow is turned into an InputError. Whatever else went wrong, such as an
    // exception raised inside the object's own __float__, reaches the caller unchanged.
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
    // The pending error must go before the message is built, since str(value) below runs Python
    // code, which must not start with an exception already set.
    PyErr_Clear();
    // The number is cut to its first 40 characters: 10**400 has 401 digits, and the message shows
    // the 1 and 39 zeros followed by the dots.
    throw engine::InputError(std::string(in.name), std::string(in.name) + " = " +
                                                       py::str(value).cast<std::string>().substr(0, 40) +
                                                       "... does not fit its columns (nor any number the engine holds)");
  }
  return v;
}

// The name of an input given from Python: a str (TypeError for anything
// else); one that is not text (a lone surrogate) names no input.
std::string name_of(const py::handle& name) {
  // Two kinds of mistake are kept apart here: a key of the wrong type is a TypeError, while a str
  // that cannot name anything is an InputError like any other unknown name.
  if (!py::isinstance<py::str>(name))
    throw py::type_error("an input is named by a str, not a " +
                         py::str(py::type::of(name).attr("__name__")).cast<std::string>());
  // The strict encoder is used on purpose. With surrogateescape a name holding U+DCE9 would turn
  // into a raw byte instead of being refused.
  PyObject* b = PyUnicode_AsUTF8String(name.ptr());
  if (!b) {
    // Cleared before repr() is called for the message; otherwise Python code would run with the
    // encoding error still pending.
    PyErr_Clear();
    throw engine::InputError("", "there is no input named " + py::repr(name).cast<std::string>() +
                                     " (a name is text: it holds a lone surrogate)");
  }
  return py::reinterpret_steal<py::bytes>(b).cast<std::string>();
}

// A change by any name of the input; a part of the traffic count changes
// `count` and gives ESAL0.
engine::Problem::Change change_of(std::optional<app::TrafficCount>& count, const std::string& name,
                                  const py::handle& value, app::Units units = app::Units::Customary) {
  // The name is looked up first, so an unknown one is reported before the value is examined.
  const app::NamedTarget t = app::target_named(name);
  const engine::NamedInput& in = *t.input;
  // A part of the count is taken as a number whatever the kind of the input it stands for, so
  // is_count() is asked before the kind.
  const bool text = !t.is_count() && (in.kind == engine::Kind::Code || in.kind == engine::Kind::Text);
  if (text) {
    if (!py::isinstance<py::str>(value))
      throw py::type_error(std::string(in.name) + " is a " + app::kind_name(in.kind) + ": give it a str");
    // The bytes it stands for (as Problem.text gives them back); a lone
    // surrogate outside those is no text of a file.
    PyObject* b = PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape");
    if (!b) {
      // The encoding error is replaced by an InputError that names the input, and it has to be
      // cleared first because repr() runs next.
      PyErr_Clear();
      throw engine::InputError(std::string(in.name), std::string(in.name) + ": " +
                                                         py::repr(value).cast<std::string>().substr(0, 60) +
                                                         " is no text of a file (it holds a lone surrogate)");
    }
    // The value goes on as bytes, not characters, so what Problem.text or an earlier read gave can
    // be written back into the columns byte for byte.
    return app::text_change_by_name(name, py::reinterpret_steal<py::bytes>(b).cast<std::string>());
  }
  // Type and range are settled before the count is touched. The conversion that follows brings an
  // SI value to the customary unit of the columns: a thickness given as 254 mm goes on as 10 in.
  // Parts of the count skip it and are taken as typed.
  double v = number_of(in, value);
  // A value of an SI problem is in SI, as its file gives it.
  if (!t.is_count() && units == app::Units::SI && app::conversion_of(in.unit))
    v = static_cast<double>(app::from_si(v, in.unit));
  // For a part of the count this updates `count` in place and returns the matching change of
  // ESAL0. A caller should therefore pass a copy and keep it only when the change has gone
  // through.
  return app::change_by_name(count, name, v);
}

// None when the file reads, so Python code can test the property for None. The keys are fixed here
// by hand; a field added to ReadFailure does not show up until it is entered below.
py::object read_failure_dict(const std::optional<engine::ReadFailure>& f) {
  if (!f) return py::none();
  py::dict d;
  d["kind"] = static_cast<int>(f->kind);  // the number TOLVAN1A prints
  d["kind_name"] = f->kind_name;
  d["code"] = static_cast<int>(f->code);
  d["file"] = f->file;
  d["record"] = f->record;
  d["first_column"] = f->first_column;
  d["last_column"] = f->last_column;
  d["where"] = f->where;
  d["message"] = f->message;
  return d;
}

// Built like read_failure_dict: None without a failure, otherwise a dict that owns its values and
// does not depend on the result it came from.
py::object design_failure_dict(const std::optional<engine::DesignFailure>& f) {
  if (!f) return py::none();
  py::dict d;
  d["step"] = f->step;
  d["caller"] = f->caller;
  d["quantity"] = f->quantity;
  d["value"] = static_cast<double>(f->value);
  d["condition"] = f->condition;
  d["inputs"] = f->inputs;
  d["message"] = f->message;
  return d;
}

// Any kind other than Rigid and Flexible gives "none", so a new overlay kind would need its own
// branch here to be seen.
std::string overlay_kind_text(engine::OverlayKind k) {
  return k == engine::OverlayKind::Rigid ? "rigid" : k == engine::OverlayKind::Flexible ? "flexible" : "none";
}

// Copies the pointers, not the problem behind them, so a copy is cheap. The two objects stay
// independent because change() repoints only the object it is called on.
PyProblem copy_of(const PyProblem& p) { return p; }

// The axle traffic in a pickle: its groups (type, kips, a day), the days a
// year, the trucks a day, the AADT and classes, where it was given and the
// units of its loads; how ESAL0 settled is worked out again when unpickled.
py::object groups_state(const std::vector<app::AxleGroup>& groups) {
  py::list l;
  // Each group is a tuple read back by position in groups_of_state: type, load, number a day. A
  // change of order here has to be made there as well.
  for (const app::AxleGroup& g : groups) l.append(py::make_tuple(static_cast<int>(g.type), g.load, g.per_day));
  return l;
}

// The inverse of groups_state. An item that is not a tuple, or a number that does not convert,
// makes the cast throw, so no half-read list is returned.
std::vector<app::AxleGroup> groups_of_state(const py::list& l) {
  std::vector<app::AxleGroup> groups;
  for (const py::handle& h : l) {
    const auto g = h.cast<py::tuple>();
    const int type = g[0].cast<int>();
    // Checked before the cast to the enum, since a cast accepts any number and would let an
    // unknown axle type into the traffic calculation. The types in use are 1, 2 and 3.
    if (type < 1 || type > 3) throw std::runtime_error("not the state of a tolvan.Problem");
    groups.push_back({static_cast<app::AxleType>(type), g[1].cast<double>(), g[2].cast<double>()});
  }
  return groups;
}

// Seven items, which axles_of_state reads by position: the groups, three numbers, the classes, the
// source and the units. Items 0 and 4 are lists, and each class carries its own list of groups in
// the same form as the first item.
py::object axles_state(const PyProblem& p) {
  if (!p.axles) return py::none();
  const app::AxleTraffic& t = p.axles->traffic;
  py::list classes;
  for (const app::VehicleClass& c : t.classes) classes.append(py::make_tuple(c.name, c.percent, groups_state(c.groups)));
  return py::make_tuple(groups_state(t.groups), t.days_per_year, t.trucks_per_day, t.aadt, classes, t.source,
                        t.units == app::Units::SI ? "si" : "customary");
}

// Rebuilds the traffic first and settles it second, because the settling needs the complete
// traffic. The problem passed in must already have its context set; the caller sees to that order.
std::shared_ptr<const app::AxleLoads> axles_of_state(const py::tuple& s, const engine::Problem& problem) {
  if (s.size() != 7) throw std::runtime_error("not the state of a tolvan.Problem");
  app::AxleLoads a;
  a.traffic.groups = groups_of_state(s[0].cast<py::list>());
  a.traffic.days_per_year = s[1].cast<double>();
  a.traffic.trucks_per_day = s[2].cast<double>();
  a.traffic.aadt = s[3].cast<double>();
  for (const py::handle& h : s[4].cast<py::list>()) {
    const auto c = h.cast<py::tuple>();
    a.traffic.classes.push_back({c[0].cast<std::string>(), c[1].cast<double>(), groups_of_state(c[2].cast<py::list>())});
  }
  a.traffic.source = s[5].cast<std::string>();
  // Any text other than "si" is read as customary, without an error.
  a.traffic.units = s[6].cast<std::string>() == "si" ? app::Units::SI : app::Units::Customary;
  // A copy takes the ESAL0 that the settling writes. The unpickled problem keeps the ESAL0 of its
  // pickled text, and only the account of the settling is stored with the traffic.
  engine::Problem q = problem;
  a.settling = app::settle_axle_traffic(q, a.traffic);
  return std::make_shared<const app::AxleLoads>(std::move(a));
}

// What the problem was given with beyond its columns, in a pickle: the
// class of road and its setting, the drainage stated of each layer, the slab
// and the overlay (quality, saturated share), the CBR of each season and
// whether it was given in SI.
py::object drainage_state(const std::optional<engine::Drainage>& d) {
  // None means that no drainage was stated, which differs from a stated quality without a
  // saturated share. That second case is a tuple whose second item is None.
  if (!d) return py::none();
  return py::make_tuple(static_cast<int>(d->quality),
                        d->saturated_percent ? py::object(py::float_(*d->saturated_percent)) : py::object(py::none()));
}

std::optional<engine::Drainage> drainage_of_state(const py::handle& h) {
  if (h.is_none()) return std::nullopt;
  const auto t = h.cast<py::tuple>();
  // A tuple of the wrong length gives -1, so the single range check below turns away both a bad
  // length and a bad quality, as long as no quality is numbered -1 or lower.
  const int q = t.size() == 2 ? t[0].cast<int>() : -1;
  if (q < static_cast<int>(engine::DrainageQuality::Excellent) || q > static_cast<int>(engine::DrainageQuality::VeryPoor))
    throw std::runtime_error("not the state of a tolvan.Problem");
  engine::Drainage d;
  d.quality = static_cast<engine::DrainageQuality>(q);
  // Left unset when the pickle holds None, so "not stated" does not turn into a share of zero.
  if (!t[1].is_none()) d.saturated_percent = t[1].cast<float>();
  return d;
}

// Seven items in the order context_of_state reads them. Optional values go in as None, so an unset
// class of road or setting stays distinguishable from the enumerator numbered 0.
py::object context_state(const engine::Context& c) {
  py::list layers;
  // One entry for each layer, None included, because the position in the list is what says which
  // layer the drainage belongs to.
  for (const auto& d : c.layer_drainage) layers.append(drainage_state(d));
  py::list cbr;
  for (float x : c.cbr) cbr.append(py::float_(x));
  return py::make_tuple(c.road_class ? py::object(py::int_(static_cast<int>(*c.road_class))) : py::object(py::none()),
                        c.setting ? py::object(py::int_(static_cast<int>(*c.setting))) : py::object(py::none()), layers,
                        drainage_state(c.slab_drainage), drainage_state(c.overlay_drainage), cbr, c.si);
}

// Checks everything that is cast to an enum and fills a fresh Context, which is returned only if
// all of it held. The range tests rely on the enumerators being numbered without gaps between the
// two ends named.
engine::Context context_of_state(const py::tuple& t) {
  // Makes the exception but does not throw it; the callers write throw bad(). That way each kind
  // of bad state gives the same message.
  const auto bad = [] { return std::runtime_error("not the state of a tolvan.Problem"); };
  if (t.size() != 7) throw bad();
  engine::Context c;
  if (!t[0].is_none()) {
    const int k = t[0].cast<int>();
    if (k < static_cast<int>(engine::RoadClass::Interstate) || k > static_cast<int>(engine::RoadClass::Local)) throw bad();
    c.road_class = static_cast<engine::RoadClass>(k);
  }
  if (!t[1].is_none()) {
    const int k = t[1].cast<int>();
    if (k < static_cast<int>(engine::Setting::Urban) || k > static_cast<int>(engine::Setting::Rural)) throw bad();
    c.setting = static_cast<engine::Setting>(k);
  }
  const auto layers = t[2].cast<py::list>();
  // The loop below indexes the list by the engine's number of layers, so a shorter list would be
  // read past its end and a longer one would silently lose entries.
  if (layers.size() != c.layer_drainage.size()) throw bad();
  for (std::size_t k = 0; k < c.layer_drainage.size(); ++k) c.layer_drainage[k] = drainage_of_state(layers[k]);
  c.slab_drainage = drainage_of_state(t[3]);
  c.overlay_drainage = drainage_of_state(t[4]);
  // The list of CBR values may have any length, zero included, and its order is kept.
  for (const py::handle& x : t[5].cast<py::list>()) c.cbr.push_back(x.cast<float>());
  c.si = t[6].cast<bool>();
  return c;
}

// "customary" or "si" (any case) as a Python argument.
app::Units units_of(const std::string& text) {
  // An unknown word becomes a ValueError that quotes it, so callers get either valid units or an
  // exception and need no check of their own.
  const std::optional<app::Units> u = app::units_named(text);
  if (!u) throw py::value_error("units is \"customary\" or \"si\", not \"" + text + "\"");
  return *u;
}

// The units asked for, or (None) those the problems are written in, as the
// commands decide without --units.
app::Units units_of(const std::optional<std::string>& text, const std::vector<app::StudyProblem>& problems) {
  // A text that is given decides alone, and the problems are not looked at. Only None falls back
  // on the units they are written in.
  return text ? units_of(*text) : app::units_of_results(problems);
}

// A --vary option's text from a Python value: "FROM:TO:COUNT" or "v1,v2,..."
// as given, or a sequence of numbers.
std::string option_text(const std::string& name, const py::handle& values) {
  // The str test must come first because a str can be iterated too: "80:95:4" would be taken
  // character by character. As it is, RELIAB with that text becomes "RELIAB=80:95:4".
  if (py::isinstance<py::str>(values)) return name + "=" + values.cast<std::string>();
  std::string s = name + "=";
  // Tracks where a comma is due: before each value except the first. An empty sequence gives just
  // the name and "=", and is not refused here.
  bool first = true;
  for (const py::handle& v : values) {
    if (!first) s += ',';
    s += app::number_text(v.cast<double>());
    first = false;
  }
  return s;
}

// A --dist option's text: "normal(100,10)" as given, or ("normal", 100, 10).
std::string dist_text(const std::string& name, const py::handle& d) {
  // A str is taken whole. Read as a sequence instead, its first letter would be used as the name
  // of the distribution.
  if (py::isinstance<py::str>(d)) return name + "=" + d.cast<std::string>();
  const py::sequence seq = py::reinterpret_borrow<py::sequence>(d);
  if (seq.size() < 1) throw py::value_error(name + ": a distribution is (\"normal\", mean, sd) or \"normal(mean,sd)\"");
  std::string s = name + "=" + py::str(seq[0]).cast<std::string>() + "(";
  // Item 0 is the name, so the numbers start at 1 and the comma at 2: in ("normal", 100, 10) the
  // 100 gets no comma before it and the 10 does.
  for (std::size_t i = 1; i < seq.size(); ++i) {
    if (i > 1) s += ',';
    s += app::number_text(seq[i].cast<double>());
  }
  return s + ")";
}

// The problems of a sequence, each a tolvan.Problem (TypeError naming the
// first that is not), as they stand now: each a copy of the Python object
// with the problem it holds at this moment, which the GIL released leaves
// alone whatever other threads set meanwhile.
std::vector<PyProblem> problems_of(const py::object& sequence) {
  // Freezes the argument before it is walked: a generator is used up once, and a list changed
  // later does not matter. The tuple also keeps each item alive while its problem is being copied.
  PyObject* t = PySequence_Tuple(sequence.ptr());
  if (!t) throw py::error_already_set();
  const py::tuple keep = py::reinterpret_steal<py::tuple>(t);
  std::vector<PyProblem> ps;
  ps.reserve(keep.size());
  for (std::size_t i = 0; i < keep.size(); ++i) {
    py::detail::make_caster<PyProblem> caster;
    // Loading without conversion accepts only a real tolvan.Problem. Using the caster directly,
    // instead of a cast that throws, lets the message give the position and the type of the item
    // at fault.
    if (!caster.load(keep[i], false))
      throw py::type_error("item " + std::to_string(i) + " is a " +
                           py::str(py::type::of(keep[i]).attr("__name__")).cast<std::string>() +
                           ", not a tolvan.Problem");
    // Copies the struct, which means its pointers, so a list of many problems costs little beyond
    // their notes and counts.
    ps.push_back(py::detail::cast_op<const PyProblem&>(caster));
  }
  return ps;
}

// Makes a self-contained copy for a study: the problem and the axle traffic are copied by value,
// so the request needs neither the Python object nor the GIL while it runs.
app::StudyProblem study_problem(const PyProblem& p) {
  // In the units the problem is written in: the values of vary and dist
  // are, as the command's --vary and --dist.
  app::Loaded l{p.problem(), p.note, p.count, p.units};
  if (p.axles) l.axles = *p.axles;  // each variant of a study settles its ESAL0 on it with its own design
  return {p.problem().file_name(), std::move(l)};
}

// Used where this module runs a pool directly, by solve_many and the network columns. The studies
// take their thread count through control_of instead. The count passes through as given, with 0
// asking for all cores.
app::PoolOptions pool_options(unsigned threads, const char* what) {
  app::PoolOptions o;
  o.threads = threads;
  o.what = what;
  o.progress = false;
  return o;
}

// To be called once the GIL is held again, since it sets a Python exception. What was computed up
// to the interruption is dropped with the locals of the caller, so Python sees either a complete
// result or KeyboardInterrupt.
void check_interrupted(const app::PoolSummary& s) {
  if (!s.interrupted) return;
  PyErr_SetNone(PyExc_KeyboardInterrupt);
  // Picks up the exception set on the line before, so pybind11 hands that same KeyboardInterrupt
  // to Python.
  throw py::error_already_set();
}

// The rows of a study as columns, filled on the workers as the study hands
// them over: a number column's values as the doubles its CSV cells read as
// (worked out without the text, NaN for an empty cell), a text column's
// texts. Nothing here needs the GIL.
class ColumnSink : public app::RowSink {
 public:
  explicit ColumnSink(app::Units units) : units_(units) {}
  // Has to come before rows(). All storage gets its final size here, `tasks` times `per` rows, so
  // the workers only write into existing elements and no vector grows while several threads are
  // using it.
  void begin(const std::vector<app::StudyColumn>& columns, std::size_t tasks, std::size_t per) override {
    columns_ = columns;
    per_ = per;
    const std::size_t rows = tasks * per;
    numbers_.assign(columns.size(), {});
    texts_.assign(columns.size(), {});
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // A text column starts as empty strings and a number column as NaN, so a row or cell that is
      // not delivered reads as missing and not as zero.
      if (columns[c].text()) texts_[c].resize(rows);
      else numbers_[c].assign(rows, NAN);
    }
  }
  // Stores the rows of one task at the places set aside for it. Different tasks write different
  // elements, so no lock is needed even when they arrive from several threads and out of order.
  // The texts are moved out of the rows passed in.
  void rows(std::size_t task, std::vector<app::CellRow>&& rows) override {
    for (std::size_t j = 0; j < rows.size(); ++j) {
      // With three rows a task, row 1 of task 2 goes to 2 * 3 + 1 = 7. The place depends only on
      // the task, not on when it finished.
      const std::size_t k = task * per_ + j;
      app::CellRow& row = rows[j];
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        // `row` is not used for this cell again, so its text can be moved. Numbers go through
        // cell_value with the units of the sink, which is where a conversion takes place.
        if (columns_[c].text()) texts_[c][k] = std::move(row[c].text);
        else numbers_[c][k] = app::cell_value(columns_[c], row[c], units_);
      }
    }
  }
  // `end` counts tasks, not rows: 4 tasks of 3 rows make 12. The output methods stop at rows_ when
  // no order is given, so a sink that was never told ready gives empty columns.
  void ready(std::size_t end) override { rows_ = end * per_; }

  // A number column put before the others, its values in the order the
  // rows are given (candidates.csv's rank).
  void lead_with(std::string name, std::vector<double> values) {
    // Call it before result(). The values must already stand in the order of the output and be as
    // many as its rows, unlike numbers_, which is indexed by the row of the study.
    lead_name_ = std::move(name);
    lead_ = std::move(values);
  }

  // The columns (name, is_text, values) of the rows made, in the order
  // given (all in their own order when `order` is empty), under the GIL.
  py::list columns(const std::vector<std::size_t>& order = {}) {
    // To be called once: the number columns are moved out of the sink and handed to NumPy without
    // copying, so a second call would find them empty.
    py::list out;
    if (!lead_name_.empty()) {
      auto* v = new std::vector<double>(lead_);
      // The array only views the vector's memory. The capsule is its owner and deletes the vector
      // when the last array resting on it is gone; without an owner, pybind11 would copy the data
      // instead and the vector would leak.
      py::capsule owner(v, [](void* p) { delete static_cast<std::vector<double>*>(p); });
      out.append(py::make_tuple(lead_name_, false, py::array_t<double>(static_cast<py::ssize_t>(v->size()), v->data(), owner)));
    }
    // Without an order, the rows reported as ready; with one, exactly as many as it lists. An
    // order may therefore leave rows out as well as rearrange them.
    const std::size_t n = order.empty() ? rows_ : order.size();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const app::StudyColumn& col = columns_[c];
      py::object data;
      if (col.text()) {
        data = text_list(texts_[c], order, n);
      } else {
        // On the heap because it must outlive this function. It takes over the column's storage,
        // which is what makes the column a one-time gift.
        auto* v = new std::vector<double>(std::move(numbers_[c]));
        if (order.empty()) {
          // Cuts off the places that begin() set aside for rows beyond rows_.
          v->resize(n);
        } else {
          std::vector<double> ranked(n);
          // `order` gives, for each place in the output, the row of the study to take: the order
          // 2, 0 on the values 10, 20, 30 gives 30, 10.
          for (std::size_t k = 0; k < n; ++k) ranked[k] = (*v)[order[k]];
          v->swap(ranked);
        }
        py::capsule owner(v, [](void* p) { delete static_cast<std::vector<double>*>(p); });
        data = py::array_t<double>(static_cast<py::ssize_t>(v->size()), v->data(), owner);
      }
      out.append(py::make_tuple(app::column_name(col, units_), col.text(), data));
    }
    return out;
  }

  // The rows made as one NumPy structured array (a float64 field for a
  // number column, a fixed-width str field for a text column), in the order
  // given; filled on several threads with the GIL released, each different
  // text decoded once.
  py::object structured(const std::vector<std::size_t>& order = {}) {
    // Works in four steps: number the different texts, decode each once, make the dtype from the
    // widest text, then copy the rows. Only the decoding and the calls to NumPy need the GIL, so
    // the two loops over all rows run without it. Unlike columns(), it leaves the sink's data in
    // place.
    const std::size_t n = order.empty() ? rows_ : order.size();
    auto row_of = [&](std::size_t k) { return order.empty() ? k : order[k]; };
    // Each text column's different texts, and each row's.
    struct Texts {
      // Views into texts_, not copies, so texts_ must not change until the decoding below is done.
      std::vector<std::string_view> distinct;
      std::vector<std::uint32_t> id;  // [row of the array]
      // Runs parallel to `distinct`: entry i holds the decoded characters of text i, and id[k]
      // leads from a row to its entry.
      std::vector<std::vector<Py_UCS4>> wide;
      // Starts at 1 so that a column of empty texts, or one without rows, still gets the field
      // type "<U1" and not one of width zero.
      std::size_t width = 1;
    };
    std::vector<Texts> texts(columns_.size());
    {
      // Nothing in this block touches a Python object. The braces end the release before the
      // decoding, which needs the GIL back.
      py::gil_scoped_release release;
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (!columns_[c].text()) continue;
        Texts& t = texts[c];
        std::unordered_map<std::string_view, std::uint32_t> seen;
        t.id.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
          const std::string_view v = texts_[c][row_of(k)];
          auto it = seen.find(v);
          if (it == seen.end()) {
            // The number given is the count of texts seen so far, so it has to be taken before the
            // text is added to `distinct`. The rows "a", "b", "a" get the numbers 0, 1, 0.
            it = seen.emplace(v, static_cast<std::uint32_t>(t.distinct.size())).first;
            t.distinct.push_back(v);
          }
          t.id[k] = it->second;
        }
      }
    }
    py::list fields;
    // The leading column is the first field here, as it is the first tuple in columns(), so both
    // forms show the same order.
    if (!lead_name_.empty()) fields.append(py::make_tuple(lead_name_, "<f8"));
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::string name = app::column_name(columns_[c], units_);
      if (!columns_[c].text()) {
        fields.append(py::make_tuple(name, "<f8"));
        continue;
      }
      Texts& t = texts[c];
      for (std::string_view v : t.distinct) {
        const py::str u = text_str(std::string(v));
        // Counted in code points, the unit of NumPy's "U" fields, not in bytes of UTF-8. A
        // character of two bytes counts as one.
        const Py_ssize_t len = PyUnicode_GetLength(u.ptr());
        std::vector<Py_UCS4> w(static_cast<std::size_t>(len));
        // The last argument asks for no closing zero, because the buffer has room for exactly
        // `len` characters.
        if (len > 0 && !PyUnicode_AsUCS4(u.ptr(), w.data(), len, 0)) throw py::error_already_set();
        // The width must be final before the field is declared after this loop. With the texts
        // "ok" and "review" it ends at 6 and the field is "<U6".
        t.width = std::max(t.width, w.size());
        t.wide.push_back(std::move(w));
      }
      fields.append(py::make_tuple(name, "<U" + std::to_string(t.width)));
    }
    const py::module_ numpy = py::module_::import("numpy");
    const py::object dtype = numpy.attr("dtype")(fields);
    // empty() leaves the memory unset, so the fill below has to write each field of every row in
    // full, the unused end of the texts included.
    py::array table = numpy.attr("empty")(n, dtype);
    // The offsets are asked of the dtype rather than added up here, so the copying follows
    // whatever layout NumPy chose. Each entry of dtype.fields is a tuple whose second item is the
    // offset.
    std::vector<std::size_t> offset(columns_.size());
    const py::dict described = dtype.attr("fields");
    for (std::size_t c = 0; c < columns_.size(); ++c)
      offset[c] = described[py::str(app::column_name(columns_[c], units_))].cast<py::tuple>()[1].cast<std::size_t>();
    const std::size_t item = dtype.attr("itemsize").cast<std::size_t>();
    // Taken while the GIL is held. From here on the workers need only this address, the item size
    // and the offsets, with no further call into Python.
    auto* base = static_cast<char*>(table.mutable_data());
    const std::size_t lead_at =
        lead_name_.empty() ? 0 : described[py::str(lead_name_)].cast<py::tuple>()[1].cast<std::size_t>();
    {
      py::gil_scoped_release release;
      // Fills the rows from `from` up to but not including `to`. The ranges given to the threads
      // do not overlap and everything else is only read, so the threads need no lock.
      auto fill = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
          char* row = base + k * item;
          // Indexed by k and not by row_of(k), because the leading values are already in the order
          // of the output.
          if (!lead_name_.empty()) std::memcpy(row + lead_at, &lead_[k], sizeof(double));
          for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (!columns_[c].text()) {
              // Copied as bytes because the field need not be aligned for a double: after a "<U1"
              // text it can start at offset 4.
              std::memcpy(row + offset[c], &numbers_[c][row_of(k)], sizeof(double));
              continue;
            }
            const Texts& t = texts[c];
            const std::vector<Py_UCS4>& w = t.wide[t.id[k]];
            char* at = row + offset[c];
            std::memcpy(at, w.data(), w.size() * sizeof(Py_UCS4));
            // Zeros fill the rest of the field, and NumPy leaves trailing zeros out when it reads
            // the text. In a field of width 6, "ok" takes 8 bytes and the other 16 are cleared
            // here.
            std::memset(at + w.size() * sizeof(Py_UCS4), 0, (t.width - w.size()) * sizeof(Py_UCS4));
          }
        }
      };
      // One part for each full 20000 rows, at least one, and no more than there are threads, so
      // that a small table does not pay for starting threads. With enough threads, 50000 rows make
      // two parts.
      const std::size_t parts = std::min<std::size_t>(app::thread_count(0), std::max<std::size_t>(1, n / 20000));
      // A jthread joins when it is destroyed. This vector is declared after `fill` and `release`,
      // so it goes first: the threads are done before the lambda disappears and before the GIL is
      // taken again.
      std::vector<std::jthread> workers;
      // Neighbouring parts share their boundary formula, so no row is missed or done twice: two
      // parts of 50000 rows are 0 to 25000 and 25000 to 50000. Part 0 is left to the calling
      // thread below.
      for (std::size_t p = 1; p < parts; ++p) workers.emplace_back(fill, n * p / parts, n * (p + 1) / parts);
      // The test guards the division in case the thread count comes back as zero; this thread then
      // fills all the rows alone.
      fill(0, parts ? n / parts : n);
    }
    return table;
  }

  // The columns as a list of (name, is_text, values), or as one structured
  // array.
  py::object result(bool as_array, const std::vector<std::size_t>& order = {}) {
    // The cast gives both arms of the conditional the same type, as C++ requires.
    return as_array ? structured(order) : py::object(columns(order));
  }

  // A list of str, one str object for each different text.
  static py::list text_list(const std::vector<std::string>& texts, const std::vector<std::size_t>& order,
                            std::size_t n) {
    // Made at full length with empty slots, which is why the unchecked PyList_SET_ITEM can be used
    // below. Each slot is filled exactly once.
    py::list l(n);
    // The keys view the strings of `texts`, which outlives the map. The map holds one reference of
    // its own to each str and gives it up on return.
    std::unordered_map<std::string_view, py::object> made;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string& t = texts[order.empty() ? k : order[k]];
      auto it = made.find(t);
      if (it == made.end()) it = made.emplace(t, text_str(t)).first;
      // PyList_SET_ITEM takes over a reference without adding one, so one is added first. Without
      // it, a str that appears in many rows would be freed while the list still points to it.
      PyList_SET_ITEM(l.ptr(), static_cast<Py_ssize_t>(k), it->second.inc_ref().ptr());
    }
    return l;
  }

 private:
  // The units the cells are turned into and the ones named in the column titles; the two must
  // agree, so both read this one field.
  app::Units units_;
  std::vector<app::StudyColumn> columns_;
  // per_ is the number of rows each task was announced with, and rows_ how many rows from the
  // start count as made.
  std::size_t per_ = 1, rows_ = 0;
  std::string lead_name_;
  std::vector<double> lead_;
  // Indexed by column, then by row of the study. A text column has an empty vector here and a
  // number column has one in texts_, so the column number is the same in both.
  std::vector<std::vector<double>> numbers_;
  std::vector<std::vector<std::string>> texts_;
};

// The fields are set by position, two of them plain bools. If the order of StudyControl's fields
// changed, this would still compile and mean something else.
app::StudyControl control_of(unsigned threads) { return {threads, false, true, {}, {}}; }


}  // namespace

PYBIND11_MODULE(_tolvan, m) {
  m.doc() = "The TOLVAN pavement design engine (compiled part; use the package tolvan).";
  // NumPy taken now, while the module is imported, not on the first call
  // that makes an array: two threads making their first arrays at once
  // would otherwise wait on each other for ever (one importing NumPy, the
  // other holding the GIL while it waits for that import).
  py::module_::import("numpy");
  (void)py::array_t<double>(0);
  m.attr("__version__") = std::string(engine::version());

  // Static because the translator below has no captures and still has to reach it, for as long as
  // the module can raise. Its base is ValueError, so Python code that catches ValueError catches
  // it as well.
  static py::exception<engine::InputError> input_error(m, "InputError", PyExc_ValueError);
  input_error.doc() =
      "An input that cannot be read or set: an unknown name, an input that is not part of the problem, or a "
      "value that does not fit its columns. The message is the engine's.";
  // Catches InputError only. Any other exception leaves the rethrow and passes on to pybind11's
  // remaining translators, which turn a std::runtime_error into RuntimeError, for example.
  py::register_exception_translator([](std::exception_ptr e) {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const engine::InputError& x) {
      PyErr_SetString(input_error.ptr(), x.what());
    }
  });

  // ---------------------------------------------------------------- inputs
  m.def(
      "named_inputs",
      [](const std::optional<std::string>& shape) {
        // Stays empty when no shape is given, which asks for the inputs of all shapes. A shape
        // that is given but unknown stops with a ValueError instead of falling back on the full
        // list.
        std::optional<engine::Shape> chosen;
        if (shape) {
          chosen = app::shape_named(*shape);
          if (!chosen) throw py::value_error("shape " + *shape + ": not a shape (flexible, rigid, flexible-overlay, "
                                             "rigid-overlay, analysis, or a name such as rigid+flexible-overlay)");
        }
        return json_to_python(app::input_descriptions(chosen));
      },
      py::arg("shape") = py::none(),
      "Every named input (of the shape, when one is given), in the order of the records: a list of dicts, each "
      "the description `tolvan inputs --json` writes (name, names, toml_key, kind, section, group, columns, "
      "width, decimals, unit, si_unit, si_factor, meaning, typical, typical_si, shapes, applies, codes, "
      "code_meanings, count; and record with a shape).");

  m.def("template_shapes", &app::template_shapes, "The shapes that Problem.new takes.");

  // ---------------------------------------------------------------- results
  py::class_<engine::Layer>(m, "Layer", "One layer of a flexible initial pavement, surface first.")
      .def_property_readonly("description", [](const engine::Layer& l) { return l.description; },
                             "LAYDES(k): the layer's material")
      .def_property_readonly("thickness", [](const engine::Layer& l) { return value_of(l.thickness); },
                             "TH(k): the thickness as built, in.")
      .def_property_readonly("specified", [](const engine::Layer& l) { return value_of(l.specified); },
                             "THSPEC(k): zero or negative means designed")
      .def_property_readonly("coefficient", [](const engine::Layer& l) { return value_of(l.coefficient); },
                             "ACOEF(k): the layer coefficient")
      .def_property_readonly("drainage", [](const engine::Layer& l) { return value_of(l.drainage); },
                             "DCOEF(k): the drainage coefficient")
      .def_property_readonly("modulus", [](const engine::Layer& l) { return value_of(l.modulus); },
                             "E(k): the modulus, psi")
      .def_property_readonly("sn_required", [](const engine::Layer& l) { return value_of(l.sn_required); },
                             "SNTOP(k): the structural number required of layers 1 to k")
      .def_property_readonly("structural_number",
                             [](const engine::Layer& l) { return value_of(l.structural_number); },
                             "ACOEF(k) * DCOEF(k) * TH(k) of this layer")
      .def("__repr__", [](const engine::Layer& l) {
        return "Layer(" + py::repr(py::str(l.description)).cast<std::string>() + ", thickness=" +
               app::number(l.thickness) + ")";
      });

  py::class_<engine::Overlay>(m, "Overlay", "An overlay, in the order the overlays are placed.")
      .def_property_readonly("kind", [](const engine::Overlay& o) { return overlay_kind_text(o.kind); },
                             "'flexible' or 'rigid'")
      .def_property_readonly("type", [](const engine::Overlay& o) { return o.type; }, "OVTYPE or ROTYPE")
      .def_property_readonly("thickness", [](const engine::Overlay& o) { return value_of(o.thickness); },
                             "the thickness, in.")
      .def_property_readonly("year_placed", [](const engine::Overlay& o) { return value_of(o.year_placed); },
                             "the year it is placed, years after opening")
      .def_property_readonly("life", [](const engine::Overlay& o) { return value_of(o.life); },
                             "the performance life as the report shows it, years")
      .def_property_readonly("allowable_esal", [](const engine::Overlay& o) { return value_of(o.allowable_esal); },
                             "W18OV1 or W18OV2")
      .def_property_readonly("structural_number",
                             [](const engine::Overlay& o) { return value_of(o.structural_number); },
                             "SNOV1 or SNOV2 of a flexible overlay")
      .def("__repr__", [](const engine::Overlay& o) {
        return "Overlay(" + overlay_kind_text(o.kind) + ", thickness=" + app::number(o.thickness) +
               ", year_placed=" + app::number(o.year_placed) + ")";
      });

  auto costs = py::class_<engine::Costs>(m, "Costs",
                                         "The ten life-cycle costs in $/SY, present worth, in the summary's order; "
                                         "as_dict() names them CCIP, CMIP, ... TNPV.");
  {
    // Three lists go by the same position: these members, the attribute names below and names()
    // with labels() of the engine. A cost moved in one and not in the others would be shown under
    // the wrong name.
    static constexpr float engine::Costs::* fields[10] = {
        &engine::Costs::initial_construction,  &engine::Costs::maintenance,
        &engine::Costs::salvage,               &engine::Costs::overlay1_construction,
        &engine::Costs::overlay1_maintenance,  &engine::Costs::overlay1_salvage,
        &engine::Costs::overlay2_construction, &engine::Costs::overlay2_maintenance,
        &engine::Costs::overlay2_salvage,      &engine::Costs::total};
    static const char* const attrs[10] = {"initial_construction",  "maintenance",          "salvage",
                                          "overlay1_construction", "overlay1_maintenance", "overlay1_salvage",
                                          "overlay2_construction", "overlay2_maintenance", "overlay2_salvage",
                                          "total"};
    for (std::size_t k = 0; k < 10; ++k) {
      // Taken into a local and captured by value, so each property keeps its own member pointer
      // after the loop has moved on.
      const auto f = fields[k];
      const std::string doc = std::string(engine::Costs::names()[k]) + ": " +
                              std::string(engine::Costs::labels()[k]) + ", $/SY";
      costs.def_property_readonly(attrs[k], [f](const engine::Costs& c) { return value_of(c.*f); }, doc.c_str());
    }
  }
  costs
      .def(
          "as_dict",
          [](const engine::Costs& c) {
            py::dict d;
            // as_array() has to follow the order of names(), since the two are joined by position
            // alone.
            const auto v = c.as_array();
            for (std::size_t k = 0; k < v.size(); ++k) d[py::str(std::string(engine::Costs::names()[k]))] = value_of(v[k]);
            return d;
          },
          "The ten costs by their names: CCIP, CMIP, CSIP, CCOV1, CMOV1, CSOV1, CCOV2, CMOV2, CSOV2, TNPV.")
      .def("__repr__", [](const engine::Costs& c) { return "Costs(total=" + app::number(c.total) + ")"; });

  py::class_<engine::Finding>(m, "Finding",
                              "One remark of the engineering review of a solved problem. An unacceptable one: "
                              "the design cannot be built or does not serve the analysis period, and is not "
                              "to be ranked, marked cheapest or counted as a win.")
      .def_property_readonly("code", [](const engine::Finding& f) { return std::string(engine::code_name(f.code)); },
                             "'THICKNESS_NEGATIVE', ... (see tolvan.finding_codes())")
      .def_property_readonly("severity",
                             [](const engine::Finding& f) { return std::string(engine::severity_text(f.severity)); },
                             "'review' or 'unacceptable'")
      .def_property_readonly("stage",
                             [](const engine::Finding& f) -> py::object {
                               // Indexed by the number of the stage, so the enumerators must stay
                               // 0, 1 and 2 in this order. A stage added to the engine needs an
                               // entry here before it is used.
                               static constexpr const char* kStages[] = {"initial", "overlay1", "overlay2"};
                               if (!f.stage) return py::none();
                               return py::str(kStages[static_cast<int>(*f.stage)]);
                             },
                             "'initial', 'overlay1', 'overlay2', or None for an input")
      .def_readonly("layer", &engine::Finding::layer, "the flexible layer (1 the surface), 0 for none")
      .def_readonly("quantity", &engine::Finding::quantity, "'TH(3)', 'SN(1-2)', 'PPFOV1', 'years unserved'")
      .def_readonly("value", &engine::Finding::value, "its value")
      .def_readonly("limit", &engine::Finding::limit, "what it is held against")
      .def_readonly("message", &engine::Finding::message, "one sentence")
      .def("__repr__", [](const engine::Finding& f) {
        return "Finding(" + std::string(engine::code_name(f.code)) + ", " + std::string(engine::severity_text(f.severity)) + ")";
      });

  m.def(
      "finding_codes",
      [] {
        py::list l;
        for (const engine::FindingCodeInfo& c : engine::finding_codes()) {
          py::dict d;
          d["code"] = std::string(c.name);
          d["severity"] = std::string(engine::severity_text(c.severity));
          d["graded"] = c.graded;
          d["meaning"] = std::string(c.meaning);
          d["action"] = std::string(c.action);
          l.append(std::move(d));
        }
        return l;
      },
      "Every finding code of the engineering review: dicts of code, severity, graded (a review finding when "
      "what is missing is within the construction step, severity beyond it), meaning and action.");

  py::class_<engine::Texts>(m, "Texts", "What TOLVAN1A writes for the problem: the three files and the console.")
      .def_property_readonly("report", [](const engine::Texts& t) { return text_str(t.report); }, "TOLVAN1P.DAT")
      .def_property_readonly("summary", [](const engine::Texts& t) { return text_str(t.summary); }, "TOLVAN1S.DAT")
      .def_property_readonly("trace", [](const engine::Texts& t) { return text_str(t.trace); }, "TOLVAN1X.DAT")
      .def_property_readonly("console", [](const engine::Texts& t) { return text_str(t.console); },
                             "standard output")
      .def_readonly("exit_status", &engine::Texts::exit_status, "0, 1 a read failure, 2 a design failure");

  py::class_<PyResult>(m, "Result",
                       "The designs and costs of a solved problem. A failure is a value: status is 'ok', "
                       "'read failure' or 'design failure' and message holds the lines TOLVAN1A prints.")
      .def_property_readonly("status", [](const PyResult& r) { return app::status_text(r.get().result.status); },
                             "'ok', 'read failure' or 'design failure'")
      .def_property_readonly("ok", [](const PyResult& r) { return r.get().result.status == engine::Status::Ok; },
                             "status == 'ok'")
      .def_property_readonly("message", [](const PyResult& r) { return r.get().result.message; },
                             "the failure lines ('' when ok)")
      .def_property_readonly("read_failure", [](const PyResult& r) { return read_failure_dict(r.get().result.read_failure); },
                             "a dict saying why the file does not read, or None")
      .def_property_readonly("design_failure",
                             [](const PyResult& r) { return design_failure_dict(r.get().result.design_failure); },
                             "a dict naming the design step without a result, or None")
      .def_property_readonly("shape", [](const PyResult& r) { return r.get().result.shape.name(); },
                             "'flexible', 'rigid+flexible-overlay', ...")
      .def_property_readonly("problem_number", [](const PyResult& r) { return r.get().result.problem_number; })
      .def_property_readonly("analysis_period", [](const PyResult& r) { return value_of(r.get().result.analysis_period); },
                             "PERIOD, years")
      .def_property_readonly("initial_life", [](const PyResult& r) { return value_of(r.get().result.initial_life); },
                             "the performance period of the initial pavement, years")
      .def_property_readonly("allowable_esal", [](const PyResult& r) { return value_of(r.get().result.allowable_esal); },
                             "W18IP")
      .def_property_readonly("roadbed_modulus", [](const PyResult& r) { return value_of(r.get().result.roadbed_modulus); },
                             "ERSEFF, psi (flexible designs)")
      .def_property_readonly("effective_k", [](const PyResult& r) { return value_of(r.get().result.effective_k); },
                             "EFFK, pci (rigid designs)")
      .def_property_readonly("layers", [](const PyResult& r) { return r.get().result.layers; },
                             "the layers of a flexible initial pavement, surface first")
      .def_property_readonly("slab_type", [](const PyResult& r) { return r.get().result.slab_type; }, "PCTYPE")
      .def_property_readonly("slab_thickness", [](const PyResult& r) { return value_of(r.get().result.slab_thickness); },
                             "THPCC, in.")
      .def_property_readonly("subbase_type", [](const PyResult& r) { return r.get().result.subbase_type; }, "SBTYPE")
      .def_property_readonly("subbase_thickness",
                             [](const PyResult& r) { return value_of(r.get().result.subbase_thickness); }, "THSB, in.")
      .def_property_readonly("overlays", [](const PyResult& r) { return r.get().result.overlays; },
                             "the overlays in the order they are placed")
      .def_property_readonly("costs", [](const PyResult& r) { return r.get().result.costs; }, "the ten life-cycle costs")
      .def_property_readonly("overflowing", [](const PyResult& r) { return r.get().result.overflowing; },
                             "results TOLVAN1A prints as asterisks, each as 'NAME (report F10.2)'")
      .def_property_readonly("findings", [](const PyResult& r) { return r.get().result.findings; },
                             "the engineering review of the designs and costs (none for a read failure)")
      .def_property_readonly("acceptable", [](const PyResult& r) { return r.get().result.acceptable(); },
                             "ok and no unacceptable finding: a design that may be ranked and priced")
      .def_property_readonly("review_status", [](const PyResult& r) { return app::review_status(r.get().result); },
                             "the status column of the tables: 'ok', 'review' (findings to look at), "
                             "'unacceptable', 'read failure' or 'design failure'")
      .def_property_readonly("texts", [](const PyResult& r) { return r.get().result.texts; },
                             "the report, summary, trace and console of TOLVAN1A (solve(texts=True)), or None")
      .def(
          "to_dict",
          [](const PyResult& r, const std::optional<std::string>& units) {
            const Solved& item = r.get();
            // The result is first written as JSON in customary units and then converted by
            // json_in, so both unit systems come from one set of figures. Taking it as a dict
            // involves no check: the JSON must be an object at its top level.
            py::dict d = py::reinterpret_borrow<py::dict>(json_to_python(app::json_in(
                app::result_json({item.input, item.result, item.note}), units ? units_of(*units) : item.units,
                item.typed)));
            // The texts are added outside the JSON because they are bytes of files and may not be
            // UTF-8. text_str keeps such bytes, while the plain str conversion in json_to_python
            // would fail on them.
            if (r.get().result.texts) {
              py::dict t;
              t["report"] = text_str(r.get().result.texts->report);
              t["summary"] = text_str(r.get().result.texts->summary);
              t["trace"] = text_str(r.get().result.texts->trace);
              t["console"] = text_str(r.get().result.texts->console);
              t["exit_status"] = r.get().result.texts->exit_status;
              d["texts"] = std::move(t);
            }
            return d;
          },
          py::arg("units") = py::none(),
          "The result as `tolvan run --json` writes it for the problem (nested layers, overlays and "
          "costs_per_sy), and the texts when they were asked for. In the units the problem is written in unless "
          "units ('customary' or 'si') says otherwise, as `tolvan run` decides without --units; units=\"si\" as "
          "`tolvan run --json --units si` writes it (thickness_mm, costs_per_m2, each figure the customary result "
          "converted).")
      .def("__repr__", [](const PyResult& r) {
        std::string s = "<tolvan.Result " + r.get().input + ": " + app::status_text(r.get().result.status);
        // The shape and the total are shown only for a solved problem; after a failure the text
        // ends with the status.
        if (r.get().result.status == engine::Status::Ok)
          s += ", " + r.get().result.shape.name() + ", total " + app::number(r.get().result.costs.total) + " $/SY";
        return s + ">";
      });

  py::class_<PyResults>(m, "Results",
                        "The results of solve_many, in the order of the problems: a sequence (len, "
                        "indexing, slicing, iteration) of Result.")
      .def("__len__", [](const PyResults& r) { return r.block->items.size(); })
      .def("__getitem__",
           [](const PyResults& r, long long i) {
             // Signed, so that a negative index can be brought into range. With five results, -1
             // becomes 4, while -6 becomes -1 and is refused.
             const long long n = static_cast<long long>(r.block->items.size());
             if (i < 0) i += n;
             if (i < 0 || i >= n) throw py::index_error("result index out of range");
             // The new Result shares the block, so it stays valid after the sequence itself is
             // gone.
             return PyResult{r.block, static_cast<std::size_t>(i)};
           })
      .def("__getitem__",
           [](const PyResults& r, const py::slice& slice) {
             std::size_t start = 0, stop = 0, step = 0, count = 0;
             if (!slice.compute(r.block->items.size(), &start, &stop, &step, &count)) throw py::error_already_set();
             py::list l;
             // A negative step arrives as a huge unsigned number, and the sum wraps round to the
             // right place. For r[::-1] on three results, start is 2 and the step one below zero,
             // so k = 1 gives 1 and k = 2 gives 0.
             for (std::size_t k = 0; k < count; ++k) l.append(PyResult{r.block, start + k * step});
             return l;
           })
      .def(
          "__iter__",
          [](const PyResults& r) {
            py::list l;  // the views, made as the iteration starts
            for (std::size_t i = 0; i < r.block->items.size(); ++i) l.append(PyResult{r.block, i});
            // The iterator keeps the list alive, and the list keeps the block, so nothing else has
            // to be held while Python loops.
            return py::iter(l);
          })
      .def("__repr__", [](const PyResults& r) {
        return "<tolvan.Results of " + std::to_string(r.block->items.size()) + " problems>";
      });

  // --------------------------------------------------------------- problems
  py::class_<PyProblem>(m, "Problem",
                        "A problem: the text of an input data file, read exactly as TOLVAN1A reads it.\n\n"
                        "Make one with Problem.read(text, name), Problem.from_file(path) or\n"
                        "Problem.new(shape).\n\n"
                        "p['RELIAB'] reads an input by any of its names; p['RELIAB'] = 99 writes the\n"
                        "value into its columns and reads the problem again, so the problem solves to\n"
                        "what TOLVAN1A gives on the file edited in those columns. A bad name or a value\n"
                        "that does not fit raises tolvan.InputError with the engine's message.\n"
                        "p.inputs() lists the inputs of this problem with their values.\n\n"
                        "p.solve() gives a Result; tolvan.solve_many([...]) solves many on all cores.")
      .def_static(
          "read",
          [](const py::object& text, std::string name) {
            return make_problem(engine::Problem::read(text_bytes(text), name));
          },
          py::arg("text"), py::arg("name") = "PROBLEM.DAT",
          "The problem in the text of an input data file (bytes, or a str as Problem.text gives it). A text "
          "that does not read still gives a problem: "
          "its ok is False and read_failure says why (solving it gives a result whose status is "
          "'read failure').")
      .def_static(
          "from_file",
          [](const py::object& path) {
            // fspath() turns a path object into its text and refuses what is not a path, so
            // pathlib.Path works as well as a str.
            const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
            app::Loaded l = app::load_problem(name);
            PyProblem p = make_problem(std::move(l.problem), std::move(l.note), std::move(l.count), l.units);
            // The file is read a second time here, because the loaded problem does not come with
            // its raw text and to_toml needs that text to keep comments and order. The extension
            // is compared exactly, in lower case.
            if (std::filesystem::path(name).extension() == ".toml")
              p.source = std::make_shared<const std::string>(app::read_file(name));
            if (l.axles) p.axles = std::make_shared<const app::AxleLoads>(std::move(*l.axles));
            return p;
          },
          py::arg("path"),
          "The problem in a file: a .toml problem, or an input data file in fixed columns (whose lines, when "
          "they all end in LF alone, are read as CR LF, as `tolvan run` does). Raises RuntimeError naming the "
          "file (and for TOML the line and key) when it cannot be read.")
      .def_static(
          "new", [](const std::string& shape) { return make_problem(app::template_problem(shape)); },
          py::arg("shape") = "flexible",
          "The template problem that `tolvan new SHAPE` writes: 'flexible', 'rigid', 'flexible-overlay', "
          "'rigid-overlay' or 'analysis'.")
      .def_property_readonly("ok", [](const PyProblem& p) { return p.problem().ok(); }, "the text reads as a problem")
      .def_property_readonly("read_failure",
                             [](const PyProblem& p) { return read_failure_dict(p.problem().read_failure()); },
                             "a dict saying why the text does not read, or None")
      .def_property_readonly("text", [](const PyProblem& p) { return text_str(p.problem().text()); },
                             "the input data file as it stands now; text.encode('utf-8', 'surrogateescape') "
                             "gives its bytes")
      .def_property_readonly("file_name", [](const PyProblem& p) { return p.problem().file_name(); })
      .def_property_readonly("note", [](const PyProblem& p) { return p.note; },
                             "how the file was read when not as it stands ('LF line ends read as CR LF')")
      .def_property_readonly(
          "traffic",
          [](const PyProblem& p) -> py::object {
            // The traffic is the one stored at reading, while the kind of pavement and PTDES
            // handed on below are those the problem holds now.
            if (!p.axles) return py::none();
            return json_to_python(
                app::axle_json(*p.axles, p.problem().shape().pavement, p.problem().value("PTDES")));
          },
          "a TOML problem's axle traffic as it was read (its groups with their load equivalency, the truck "
          "factor, the rounds that settled ESAL0: the 'traffic' of `tolvan run --json`), or None")
      .def_property_readonly("shape", [](const PyProblem& p) { return p.problem().shape().name(); },
                             "'analysis', 'flexible', 'flexible+flexible-overlay', ... as far as the reading got")
      .def_property_readonly("problem_number", [](const PyProblem& p) { return p.problem().problem_number(); },
                             "columns 1-6 of record 1")
      .def_property_readonly("title", [](const PyProblem& p) { return p.problem().title(); }, "the two title lines")
      .def(
          "record_of", [](const PyProblem& p, const py::object& name) { return p.problem().record_of(input_named(name_of(name))); },
          py::arg("name"), "The record number of the input in this problem, or 0 when it is not part of it.")
      .def("records",
           [](const PyProblem& p) {
             py::list l;
             // Each record goes through text_str on its own, so bytes that are not UTF-8 survive
             // here as they do in Problem.text.
             for (const auto& r : p.problem().records()) l.append(text_str(r));
             return l;
           },
           "The records of the text as TOLVAN1A splits them.")
      .def(
          "inputs",
          [](const PyProblem& p) {
            py::dict d;
            // A record number of 0 marks an input that is not part of this problem. The dict
            // follows the order of named_inputs().
            for (const engine::NamedInput& in : engine::named_inputs())
              if (p.problem().record_of(in) != 0) d[py::str(std::string(in.name))] = get_input(p, std::string(in.name));
            return d;
          },
          "The inputs that are part of this problem, by name in the order of the records, with their values "
          "(numbers as stored, codes and texts as str).")
      .def("__getitem__", [](const PyProblem& p, const py::object& name) { return get_input(p, name_of(name)); },
           py::arg("name"),
           "The value of an input by any of its names (upper or lower case): GROWTH, growth_rate, "
           "traffic.growth_rate; of a TOML problem that gives a traffic count also aadt, truck_percent, "
           "truck_factor and days_per_year.")
      .def(
          "__setitem__",
          [](PyProblem& p, const py::object& name, const py::object& value) {
            // Works on a copy, because change_of alters it before the new value is known to fit.
            // If change() throws, both the count and the columns are still the old ones.
            std::optional<app::TrafficCount> count = p.count;
            const engine::Problem::Change c = change_of(count, name_of(name), value, p.units);
            p.change(std::span(&c, 1));
            // Last on purpose: reached only when the columns have taken the new ESAL0.
            p.count = count;
          },
          py::arg("name"), py::arg("value"),
          "Writes the value into the input's columns and reads the problem again; raises tolvan.InputError "
          "(the problem unchanged) for a bad name or a value that does not fit.")
      .def("__contains__", [](const PyProblem& p, const py::object& key) {
        // The `in` test answers False for a key of another type, while p[key] raises for it.
        if (!py::isinstance<py::str>(key)) return false;
        PyObject* b = PyUnicode_AsUTF8String(key.ptr());
        if (!b) {
          // Returning a value while an error is still pending would make Python raise a
          // SystemError, so the encoding error is dropped.
          PyErr_Clear();
          return false;
        }
        const std::string name = py::reinterpret_steal<py::bytes>(b).cast<std::string>();
        // This lookup gives an empty optional for an unknown name, which `in` needs, where reading
        // and setting an input go through target_named.
        const std::optional<app::NamedTarget> t = app::target_of_name(name);
        if (!t) return false;
        // A part of the count is present only if the problem was given a count, although ESAL0,
        // which it stands for, may well be in the records. Other inputs are present when they have
        // a record.
        return t->is_count() ? p.count.has_value() : p.problem().record_of(*t->input) != 0;
      })
      .def(
          "update",
          [](PyProblem& p, const py::dict& values) {
            // One local count passes through all the changes, so for aadt followed by
            // truck_percent the second ESAL0 is worked out with the new aadt already in it. It is
            // stored only after all of them have gone in.
            std::optional<app::TrafficCount> count = p.count;
            std::vector<engine::Problem::Change> changes;
            // A bad name, type or value throws here, before any change is applied, so an update is
            // carried out whole or not at all.
            for (const auto& [k, v] : values) changes.push_back(change_of(count, name_of(k), v, p.units));
            p.change(changes);
            p.count = count;
          },
          py::arg("values"), "Several inputs at once ({'RELIAB': 95, 'PERIOD': 30}), then one reading.")
      .def(py::pickle(
          // The fixed-column text, the file name, the note and, for a TOML
          // problem that gives a traffic count, the count its ESAL0 follows
          // (None otherwise; a state of three items has none), and its axle
          // traffic likewise (axles_state); then the units it is written in,
          // the text of the TOML file it was read from (None for none) and
          // what it was given with beyond its columns (context_state). A
          // state of three to five items (an older pickle) has none of
          // these: customary, no source.
          [](const PyProblem& p) {
            // Stays None without a count, so the state has the same number of items for every
            // problem and the reading side can go by position.
            py::object count = py::none();
            if (p.count)
              count = py::make_tuple(p.count->aadt, p.count->truck_percent, p.count->truck_factor,
                                     p.count->days_per_year);
            // Eight items, read by position below. The two file texts go in as bytes because they
            // need not be valid UTF-8. Anything added has to come with a new length that the
            // reading side accepts.
            return py::make_tuple(py::bytes(p.problem().text()), p.problem().file_name(), p.note, count,
                                  axles_state(p), p.units == app::Units::SI ? "si" : "customary",
                                  p.source ? py::object(py::bytes(*p.source)) : py::object(py::none()),
                                  context_state(p.problem().context()));
          },
          [](const py::tuple& t) {
            // Accepts three, four, five or eight items and nothing else. Lengths of six and seven
            // are refused, as the last three items belong together.
            if (t.size() < 3 || (t.size() > 5 && t.size() != 8))
              throw std::runtime_error("not the state of a tolvan.Problem");
            // The problem is read again from its text instead of being restored field by field, so
            // the inputs always agree with the columns they came from.
            PyProblem p = make_problem(engine::Problem::read(t[0].cast<std::string>(), t[1].cast<std::string>()),
                                       t[2].cast<std::string>());
            if (t.size() >= 4 && !t[3].is_none()) {
              const auto c = t[3].cast<py::tuple>();
              if (c.size() != 4) throw std::runtime_error("not the state of a tolvan.Problem");
              p.count = app::TrafficCount{c[0].cast<double>(), c[1].cast<double>(), c[2].cast<double>(),
                                          c[3].cast<double>()};
            }
            if (t.size() == 8) {
              // The context first: the axle traffic settles on the problem
              // as it was given.
              auto q = std::make_shared<engine::Problem>(p.problem());
              // The context is set on a private copy and the pointer swapped afterwards, as
              // change() does, since the problem behind `shared` is const.
              q->set_context(context_of_state(t[7].cast<py::tuple>()));
              p.shared = std::move(q);
              p.units = units_of(t[5].cast<std::string>());
              if (!t[6].is_none()) p.source = std::make_shared<const std::string>(t[6].cast<std::string>());
            }
            // Comes last because the settling reads p.problem(), which by now has its context. A
            // state of five items has no context and settles on the problem as its text reads.
            if (t.size() >= 5 && !t[4].is_none()) p.axles = axles_of_state(t[4].cast<py::tuple>(), p.problem());
            return p;
          }))
      .def(
          "to_toml",
          [](const PyProblem& p, const std::optional<std::string>& units) {
            // A problem read from a TOML file: that text with the values that
            // changed edited where they stand (units, count, comments kept).
            if (p.source && !units) {
              try {
                // Edits the text that was read, not the last text returned, so calling this
                // repeatedly gives the same outcome for the same values.
                return app::edited_toml(*p.source, p.problem(), p.count);
              } catch (const std::exception&) {
                // a change of shape the edit cannot follow: written whole
              }
            }
            // Reached without a TOML source, with units asked for, or after a failed edit. The
            // problem is then written anew, so comments and key order of the source are not in it.
            return app::toml_of(p.problem(), units ? units_of(*units) : p.units);
          },
          py::arg("units") = py::none(),
          "The problem as a TOML text. Read from a .toml file, it is that file's text with only the values "
          "that changed edited where they stand (its units, traffic count, comments and key order kept); "
          "otherwise, or with units given ('customary' or 'si'), the problem written whole.")
      .def(
          "save",
          [](const PyProblem& p, const py::object& path) {
            const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
            std::string text;
            // The name alone decides the format, not where the problem came from: one read from a
            // TOML file can be saved in fixed columns and the other way round.
            if (std::filesystem::path(name).extension() == ".toml") {
              text = p.source ? app::edited_toml(*p.source, p.problem(), p.count)
                              : app::toml_of(p.problem(), p.units);
            } else {
              // The stored text as it is, so saving an unchanged problem gives back the bytes that
              // the problem holds.
              text = p.problem().text();
            }
            app::write_result(app::InputFiles({}), name, text, "the problem");
          },
          py::arg("path"),
          "Writes the problem to a file: a .toml name gets to_toml() (the file it was read from edited in "
          "place), any other the input data file in fixed columns. Written under a temporary name and renamed "
          "into place.")
      .def("copy", &copy_of, "A copy to change without changing this one.")
      .def("__copy__", &copy_of)
      .def("__deepcopy__", [](const PyProblem& p, const py::dict&) { return copy_of(p); }, py::arg("memo"))
      .def(
          "solve",
          [](const PyProblem& p, bool texts) {
            auto block = std::make_shared<Block>();
            // Everything read from p is copied while the GIL is still held. After the release
            // another thread may set an input of p, and the result would then mix two states.
            block->items.push_back({{}, p.problem().file_name(), p.note, p.units, app::typed_units(p.problem())});
            const std::shared_ptr<const engine::Problem> problem = p.shared;  // as it stands now
            const std::shared_ptr<const app::AxleLoads> axles = p.axles;
            {
              // The inner block ends the release before the result is wrapped, since making the
              // Python object needs the GIL.
              py::gil_scoped_release release;
              block->items[0].result = solved(*problem, axles, engine::SolveOptions{texts});
            }
            return PyResult{std::move(block), 0};
          },
          py::arg("texts") = false,
          "Solves the problem: its designs and costs, and with texts=True also what TOLVAN1A writes (the "
          "report, summary, trace and console). A failure is a value in the result.")
      .def("__repr__", [](const PyProblem& p) {
        return "<tolvan.Problem " + p.problem().file_name() + ": " +
               (p.problem().ok() ? p.problem().shape().name() : std::string("does not read")) + ">";
      });

  // ----------------------------------------------------- many problems at once
  m.def(
      "solve_many",
      [](const py::object& problems, unsigned threads, bool texts) {
        // Taken with the GIL held. A wrong item stops the call here, before any thread has
        // started.
        const std::vector<PyProblem> ps = problems_of(problems);
        // The results are made on the workers into one block that Python
        // then owns: nothing is copied or wrapped under the GIL.
        auto block = std::make_shared<Block>();
        // All the elements exist before the pool starts, so each task can fill its own by index
        // without a lock.
        block->items.resize(ps.size());
        app::PoolSummary s;
        {
          py::gil_scoped_release release;
          s = app::run_pool(
              ps.size(), pool_options(threads, "problems"),
              [&](std::size_t i) {
                // Only element i is written and only problem i read. The results thus stand in the
                // order of the problems, whatever order the workers finish in.
                Solved& out = block->items[i];
                out.result = solved(ps[i].problem(), ps[i].axles, engine::SolveOptions{texts});
                out.input = ps[i].problem().file_name();
                out.note = ps[i].note;
                out.units = ps[i].units;
                out.typed = app::typed_units(ps[i].problem());
                // True tells the pool that this problem gave no result. It is not thrown as an
                // exception, because a failure is itself a value to be returned.
                return out.result.status != engine::Status::Ok;
              },
              [](std::size_t) {});
        }
        // Placed after the block above so that the GIL is held again. On an interrupt the partly
        // filled block is dropped and not returned.
        check_interrupted(s);
        return PyResults{std::move(block)};
      },
      py::arg("problems"), py::arg("threads") = 0, py::arg("texts") = false,
      "Solves the problems on `threads` threads (0: all cores) with the GIL released; the results in the "
      "order of the problems. Ctrl-C stops after the problems under way and raises KeyboardInterrupt.");

  m.def(
      "_results_columns",
      [](const PyResults& r, const std::optional<std::string>& units, bool as_array) {
        // Gathers the units of each result, from which the common units of the table are chosen
        // when the caller names none.
        std::vector<app::Units> written_in;
        for (const Solved& item : r.block->items) written_in.push_back(item.units);
        const app::Units u = units ? units_of(*units) : app::units_of_results(written_in);
        ColumnSink sink(u);
        const std::vector<app::Column> result_columns = app::result_columns();
        std::vector<app::StudyColumn> columns;
        for (const app::Column& c : result_columns)
          columns.push_back({c.name, c.text ? app::CellKind::Text : app::CellKind::Result});
        {
          py::gil_scoped_release release;
          const std::size_t n = r.block->items.size();
          // One task for each result with one row each, so the sink can be filled by the same
          // calls a study makes, though here a single thread does it all.
          sink.begin(columns, n, 1);
          for (std::size_t i = 0; i < n; ++i) {
            const Solved& item = r.block->items[i];
            app::ResultValues v = app::result_values({item.input, item.result, item.note});
            app::CellRow row;
            // Two counters, because texts and numbers come in separate lists while the columns mix
            // them. k moves on even for a missing number, which keeps the following columns in
            // line; the missing one becomes an empty cell and reads as NaN.
            std::size_t t = 0, k = 0;
            for (const app::Column& c : result_columns) {
              if (c.text) row.push_back({0, std::move(v.texts[t++]), false});
              else if (const std::optional<float>& x = v.numbers[k++]) row.push_back({*x, {}, false});
              else row.emplace_back();
            }
            std::vector<app::CellRow> rows;
            rows.push_back(std::move(row));
            sink.rows(i, std::move(rows));
            // Told after the row is in place, so rows_ covers only rows that have been written.
            sink.ready(i + 1);
          }
        }
        return sink.result(as_array);
      },
      py::arg("results"), py::arg("units") = py::none(), py::arg("as_array") = false);

  m.def(
      "_sweep_columns",
      [](const py::object& problems, const py::dict& vary, unsigned threads, const std::optional<std::string>& units,
         bool as_array) {
        app::GridRequest request;
        // All the Python arguments are turned into C++ values here and in the next lines, so the
        // run below needs nothing that belongs to Python.
        for (const PyProblem& p : problems_of(problems)) request.problems.push_back(study_problem(p));
        const app::Units u = units_of(units, request.problems);
        for (const auto& [k, v] : vary) request.vary.push_back(option_text(name_of(k), v));
        request.control = control_of(threads);
        ColumnSink sink(u);
        // The request holds only the address, so the sink has to live until the run has returned.
        request.rows = &sink;
        app::GridOutcome out;
        {
          py::gil_scoped_release release;
          out = app::run_grid(request);
        }
        // The rows already in the sink are not handed out after an interrupt, even if many of them
        // are complete.
        check_interrupted(out.run);
        return sink.result(as_array);
      },
      py::arg("problems"), py::arg("vary"), py::arg("threads") = 0, py::arg("units") = py::none(),
      py::arg("as_array") = false);

  m.def(
      "_network_columns",
      [](const std::vector<std::string>& columns, const std::vector<std::vector<std::optional<std::string>>>& rows,
         const py::list& alternatives, unsigned threads, const std::string& units,
         const std::vector<std::string>& ignored, bool as_array) {
        app::NetworkRequest req;
        // Names and problems are split so that problems_of can check the problems and name the
        // position of one that is not a tolvan.Problem. The two lists stay joined by index.
        std::vector<std::string> names;
        py::list problems;
        for (const py::handle& a : alternatives) {
          const py::tuple t = py::reinterpret_borrow<py::tuple>(a);
          names.push_back(t[0].cast<std::string>());
          problems.append(t[1]);
        }
        const std::vector<PyProblem> ps = problems_of(problems);
        for (std::size_t i = 0; i < ps.size(); ++i)
          req.alternatives.push_back({names[i], app::Loaded{ps[i].problem(), ps[i].note, ps[i].count, ps[i].units}});
        // The request keeps a bare pointer, so this owner must stay alive until run_network has
        // returned.
        const std::unique_ptr<app::SectionSource> sections = app::sections_in_memory(columns, rows);
        req.sections = sections.get();
        req.pool = pool_options(threads, "sections");
        req.ignored = ignored;
        // An empty text means that no units were asked for; the other column functions use None
        // for that.
        req.units = units.empty() ? app::units_of_results(req.alternatives) : units_of(units);
        const app::Network network(req);
        // The cells as sections.csv writes them (in the units asked for),
        // each number column's as the double its text reads as.
        std::vector<app::StudyColumn> study_columns;
        for (const app::Column& c : network.columns())
          study_columns.push_back({c.name, c.text ? app::CellKind::Text : app::CellKind::Exact});
        // Customary although other units may have been asked for: the cells arrive already written
        // in those units, and a sink set to SI could convert them a second time.
        ColumnSink sink(app::Units::Customary);
        app::PoolSummary summary;
        {
          py::gil_scoped_release release;
          sink.begin(study_columns, req.sections->size(), 1);
          summary = app::run_network(network, [&](const app::SectionOutcome& s) {
                      // The cells come as finished text. Text columns keep it, an empty number
                      // cell becomes an empty cell and so NaN, and any other number is read back
                      // with strtod.
                      std::vector<std::string> cells = network.cells(s);
                      app::CellRow row;
                      for (std::size_t c = 0; c < cells.size(); ++c) {
                        if (study_columns[c].text()) row.push_back({0, std::move(cells[c]), false});
                        else if (cells[c].empty()) row.emplace_back();
                        else row.push_back({std::strtod(cells[c].c_str(), nullptr), {}, false});
                      }
                      std::vector<app::CellRow> one;
                      one.push_back(std::move(row));
                      // Placed by the index of the section, not by the order of arrival, so the
                      // rows line up with the sections given.
                      sink.rows(s.index, std::move(one));
                      sink.ready(s.index + 1);
                    }).pool;
        }
        check_interrupted(summary);
        return sink.result(as_array);
      },
      py::arg("columns"), py::arg("rows"), py::arg("alternatives"), py::arg("threads") = 0, py::arg("units") = "",
      py::arg("ignored") = std::vector<std::string>{}, py::arg("as_array") = false);

  m.def(
      "_monte_carlo_columns",
      [](const py::object& problems, std::size_t samples, std::uint64_t seed, const py::dict& dist,
         unsigned threads, const std::optional<std::string>& units, bool as_array) {
        app::MonteCarloRequest request;
        for (const PyProblem& p : problems_of(problems)) request.problems.push_back(study_problem(p));
        const app::Units u = units_of(units, request.problems);
        // Each distribution becomes the text of a --dist option, so the study reads the Python
        // form and the command's form with the same parser.
        for (const auto& [k, v] : dist) request.dist.push_back(dist_text(name_of(k), v));
        request.samples = samples;
        request.seed = seed;
        request.control = control_of(threads);
        ColumnSink sink(u);
        request.rows = &sink;
        app::MonteCarloOutcome out;
        {
          py::gil_scoped_release release;
          out = app::run_monte_carlo(request);
        }
        check_interrupted(out.run);
        // summary.csv as columns too.
        std::vector<std::vector<std::string>> texts(2);
        // Thirteen number columns: the count at 0, five statistics at 1 to 5 and seven shares at 6
        // to 12. Together with the two texts they match the header by position.
        std::vector<std::vector<double>> numbers(13);
        for (const app::SummaryRow& row : out.summary) {
          const app::SummaryValues v = app::summary_values(row, u);
          texts[0].push_back(v.input);
          texts[1].push_back(v.output);
          // A missing count becomes NaN, since a float64 column has no other way to show an empty
          // cell. The shares below are treated alike.
          numbers[0].push_back(v.count ? static_cast<double>(*v.count) : NAN);
          for (std::size_t k = 0; k < 5; ++k) numbers[1 + k].push_back(v.stats[k]);
          for (std::size_t k = 0; k < 7; ++k) numbers[6 + k].push_back(v.shares[k] ? *v.shares[k] : NAN);
        }
        py::list summary;
        const std::vector<std::string>& header = app::summary_header();
        for (std::size_t c = 0; c < header.size(); ++c) {
          // Header column c takes texts[c] for the first two and numbers[c - 2] after that. The
          // number arrays are given no owner, so pybind11 copies the data, which has to be so
          // because `numbers` ends with this call.
          py::object data;
          if (c < 2) data = ColumnSink::text_list(texts[c], {}, texts[c].size());
          else data = py::array_t<double>(static_cast<py::ssize_t>(numbers[c - 2].size()), numbers[c - 2].data());
          summary.append(py::make_tuple(header[c], c < 2, data));
        }
        return py::make_tuple(sink.result(as_array), summary);
      },
      py::arg("problems"), py::arg("samples"), py::arg("seed"), py::arg("dist"), py::arg("threads") = 0,
      py::arg("units") = py::none(), py::arg("as_array") = false);

  m.def(
      "_optimise",
      [](const PyProblem& p, const py::object& vary, const std::string& objective, const std::vector<std::string>& min,
         const std::vector<std::string>& max, unsigned threads, const std::optional<std::string>& units,
         bool as_array) {
        app::OptimiseRequest request(study_problem(p));
        // The units are settled before the bounds are parsed, since the limits in `min` and `max`
        // are read in them.
        const app::Units u = units_of(units, {request.problem});
        if (!vary.is_none())
          for (const auto& [k, v] : py::reinterpret_borrow<py::dict>(vary))
            request.vary.push_back(option_text(name_of(k), v));
        request.objective = app::parse_objective(objective);
        // The flag tells a lower bound from an upper one: true for `min`, false for `max`. Both
        // kinds end in one list.
        for (const std::string& b : min) request.bounds.push_back(app::parse_bound(b, true, u));
        for (const std::string& b : max) request.bounds.push_back(app::parse_bound(b, false, u));
        request.control = control_of(threads);
        ColumnSink sink(u);
        request.rows = &sink;
        // Optional so that the outcome can be made inside the block without the GIL and still be
        // used after it.
        std::optional<app::OptimiseOutcome> out;
        {
          py::gil_scoped_release release;
          out.emplace(app::run_optimise(request));
        }
        check_interrupted(out->run);
        // candidates.csv: the rows in the order of the ranking, the rank first.
        std::vector<double> ranks(out->order.size(), NAN);
        // A rank of 0 marks a candidate that was not ranked; it stays NaN and does not show up as
        // a rank ahead of 1.
        for (std::size_t k = 0; k < out->order.size(); ++k)
          if (out->rank_of[out->order[k]]) ranks[k] = static_cast<double>(out->rank_of[out->order[k]]);
        // Must come before result(). The ranks were collected in the order of out->order, the same
        // order passed on the next line, so each rank meets its own row.
        sink.lead_with("rank", std::move(ranks));
        const py::object columns = sink.result(as_array, out->order);
        py::dict d;
        d["columns"] = columns;
        d["plan"] = out->plan.description;
        d["objective"] = app::objective_name(out->objective);
        d["done"] = out->done;
        d["failed"] = out->run.failed;
        d["unranked"] = out->unranked;
        d["given_line"] = out->given_line;
        // Wraps a single result in a block of its own, so the given design and the best one can be
        // kept or dropped independently of each other. The name, note and units are those of the
        // problem passed in.
        auto result_of = [&](const engine::Result& r) {
          auto block = std::make_shared<Block>();
          block->items.push_back({r, p.problem().file_name(), p.note, p.units, app::typed_units(p.problem())});
          return PyResult{std::move(block), 0};
        };
        d["given"] = result_of(out->given);
        if (out->best) {
          // The engine counts candidates from 0 and Python is given them from 1: index 0 is
          // candidate 1.
          d["candidate"] = out->best->index + 1;
          py::dict values;
          for (std::size_t a = 0; a < out->plan.axes.size(); ++a) {
            // A negative index means that this candidate takes no value on the axis, so the input
            // is left out of the dict instead of being shown with a value that was not used.
            const int k = out->plan.index(out->best->index, a);
            if (k >= 0) values[py::str(out->plan.axes[a].target.name())] = out->plan.value(a, static_cast<std::size_t>(k));
          }
          d["values"] = values;
          // Carries the note, count and units of the given problem, but neither its TOML source
          // nor its axle traffic, as make_problem leaves both empty.
          d["problem"] = make_problem(*out->best_problem, p.note, p.count, p.units);
          d["result"] = result_of(out->best_result);
        } else {
          // Without a best candidate the same four keys are still set, to None or an empty dict,
          // so the Python side can read them without asking first whether they exist.
          d["candidate"] = py::none();
          d["values"] = py::dict();
          d["problem"] = py::none();
          d["result"] = py::none();
        }
        return d;
      },
      py::arg("problem"), py::arg("vary"), py::arg("objective"), py::arg("min"), py::arg("max"), py::arg("threads"),
      py::arg("units"), py::arg("as_array") = false);
}
