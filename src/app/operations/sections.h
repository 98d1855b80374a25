#pragma once
// The sections of a network as `tolvan network` reads them: a CSV file (a
// header row, then one row a section), a GeoJSON FeatureCollection (one
// feature a section, its values in its properties), or rows handed over in
// memory (the Python module's DataFrame or list of dicts). Every source
// answers the same questions: how many sections, which columns, and the
// cells of section i, so that a section is read only when it is solved and
// the sections stream through whatever their number.
//
// A file is mapped, not read into memory: what is held is one offset pair a
// section (16 bytes), found by one scan before anything is solved, so the
// plan is counted before it is built.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvan::app {

// The largest sections file read: 4 GiB of rows is far beyond a state's
// programme.
inline constexpr unsigned long long kLargestSectionsFile = 4ULL << 30;
// The deepest nesting of a GeoJSON feature (a MultiPolygon needs 5).
inline constexpr int kDeepestFeature = 32;

// One section: where it stands in the source ("line 12", "feature 3"), and
// its cells in the order of the source's columns; a cell the section leaves
// out is nullopt (a blank CSV cell, a property the feature does not have or
// that is null). `fault` says why the section could not be read at all (a
// CSV row with more cells than the header, a feature that is not a JSON
// object); its cells are then empty.
struct SectionCells {
  std::string where;
  std::vector<std::optional<std::string>> cells;
  std::string fault;
};

class SectionSource {
 public:
  virtual ~SectionSource() = default;
  // The column names, in order: "id" and the inputs' names.
  virtual const std::vector<std::string>& columns() const = 0;
  virtual std::size_t size() const = 0;
  // Section i (from 0). Safe to call from several threads at once.
  virtual SectionCells section(std::size_t i) const = 0;
  // The GeoJSON source's feature i with `added` (members of a JSON object,
  // `"key":value,...`) added at the end of its properties: every member of
  // the feature, and every property it had, stays byte for byte as it
  // stands in the file. nullopt for other sources.
  virtual std::optional<std::string> feature_with(std::size_t i, const std::string& added) const {
    (void)i;
    (void)added;
    return std::nullopt;
  }
  // The coordinates of feature i's geometry as lines (a point is a line of
  // one), longitude then latitude; none for other sources or a feature
  // without a geometry.
  virtual std::vector<std::vector<std::pair<double, double>>> geometry(std::size_t i) const {
    (void)i;
    return {};
  }
  virtual bool has_geometry() const { return false; }
};

// The source a file is: GeoJSON for .geojson and .json, CSV otherwise.
// Throws std::runtime_error naming the file and what is wrong with it as a
// whole (no header, not a FeatureCollection, a column named twice, no `id`
// column); a fault of one section is that section's.
std::unique_ptr<SectionSource> open_sections(const std::filesystem::path& path);

// Rows handed over in memory: the column names and, for each section, its
// cells in that order.
std::unique_ptr<SectionSource> sections_in_memory(std::vector<std::string> columns,
                                                  std::vector<std::vector<std::optional<std::string>>> rows);

// The cells of one CSV record (RFC 4180: quoted cells may hold commas,
// doubled quotes and line ends); the record's line end is not part of it.
// Throws std::runtime_error for a quote that is not closed.
std::vector<std::string> csv_cells(std::string_view record);

}  // namespace tolvan::app
