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
// Throws std::runtime_error for a problem that does not read, or whose
// ESAL0 is settled on axle traffic with the design.
void refuse_unread(const StudyProblem& p);

}  // namespace tolvan::app::study
