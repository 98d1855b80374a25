#pragma once
// What the three studies share (study.cpp, study_monte_carlo.cpp,
// study_optimise.cpp): the cells of a variant's row, the pool's options of
// a study and the names of its alternatives.
#include <string>
#include <utility>
#include <vector>

#include "app/operations/study.h"

namespace tolvan::app::study {

// The result columns of a study's table.
std::vector<StudyColumn> result_study_columns();
// How a varied input's cells are written: as its columns store it, or the
// value as given (a factor, a part of a traffic count).
CellKind kind_of(const Target& t);
Cell number_cell_of(double v);
// The cell of a varied input: the value as its columns store it and, for a
// problem typed in SI (`typed`), the value written (`value`, in the columns'
// unit, before they round it) in SI, as the user gave it.
Cell varied_cell_of(const Target& t, double stored, double value, Units typed);
// Appends the cells of the variant's results, with `extra_message` added to
// its message (why a candidate is not ranked). Of a problem typed in SI, a
// thickness its columns hold exactly is kept as typed as well (Cell::typed),
// as `tolvan run` shows it.
void add_result_cells(CellRow& row, const std::string& input, const Variant& v, const std::string& note,
                      const std::string& extra_message = "");
// The designed thicknesses by name: "layer 1 (ASPH CONC)", "slab", "overlay 1".
std::vector<std::pair<std::string, float>> thicknesses_of(const engine::Result& r);
PoolOptions pool_options(const StudyControl& c, const char* what);
// The problems by name, with folders where two share a file name.
std::vector<std::string> labels_of(const std::vector<StudyProblem>& problems);
// Throws std::runtime_error for a problem that does not read.
void refuse_unread(const StudyProblem& p);

// A problem that gives its traffic as axle loads settles each variant's
// ESAL0 with the variant's own design (solve_variant with its traffic): the
// traffic to settle on, or nullptr for a problem that gives ESAL0 (or a
// count) and is solved as it stands.
const AxleTraffic* axles_of(const StudyProblem& p);
// Whether a study of these problems shows the ESAL0 of each row: when one
// gives axle traffic, as its ESAL0 is none of the inputs the row shows.
bool shows_esal0(const std::vector<StudyProblem>& problems);
// The column of the ESAL0 a row's design is of, "ESAL0 (ESAL)", after the
// varied inputs.
StudyColumn esal0_column();
// The variant's ESAL0: settled on its axle traffic, or (without axle
// traffic) as its columns hold it; empty when it has none (it did not
// settle, a value did not fit, an analysis problem).
Cell esal0_cell(const Variant& v, bool axles);
// Throws std::runtime_error when the option (`what`, "--vary ESAL0=...")
// varies or draws the ESAL0 of a problem with axle traffic, or a part of a
// traffic count it does not have: its ESAL0 is settled with each variant's
// design, not an input.
void refuse_esal0_of_axles(const StudyProblem& p, const Target& t, const std::string& what);

}  // namespace tolvan::app::study
