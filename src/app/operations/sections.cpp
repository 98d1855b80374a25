/*
 * Turns a CSV file, a GeoJSON file or rows in memory into a source that hands out one section at a
 * time. Building a file source scans the mapped text once, settles the columns and keeps a span
 * for each row or feature; section() later goes back to that span and parses its cells afresh. A
 * source does not change after its constructor, so its const methods share read-only state and
 * take no lock. What is wrong with the source as a whole is thrown from the constructor, while a
 * section that cannot be read carries its own fault.
 */
#include "app/operations/sections.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/core/number.h"

namespace tolvan::app {

namespace fs = std::filesystem;

namespace {

// A file mapped for reading, for as long as the object lives.
class Mapped {
 public:
  explicit Mapped(const fs::path& path) : name_(path.string()) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the check for a regular
    // file then turns the pipe away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::runtime_error(name_ + ": cannot be read (" + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw std::runtime_error(name_ + ": not a regular file");
    }
    // Checked before anything is mapped; a file of exactly 4 GiB still passes.
    if (static_cast<unsigned long long>(st.st_size) > kLargestSectionsFile) {
      ::close(fd);
      throw std::runtime_error(name_ + ": " + std::to_string(st.st_size) + " bytes, more than the " +
                               std::to_string(kLargestSectionsFile >> 30) + " GiB a sections file may hold");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is left unmapped with data_ null, which
    // text() and the destructor both allow for.
    if (size_ > 0) {
      // The mapping stays valid once its descriptor is closed, so the object keeps no descriptor.
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        // close() may set errno itself, so the reason mmap failed is saved first.
        const int e = errno;
        ::close(fd);
        throw std::runtime_error(name_ + ": cannot be read (" + std::strerror(e) + ")");
      }
      data_ = static_cast<const char*>(p);
    }
    ::close(fd);
  }
  // A copy would hold the same mapping, and the second destructor would unmap it again.
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  ~Mapped() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  // Views cut from this text point into the mapping and must not outlive the object, so each file
  // source holds its Mapped as a member beside the spans.
  std::string_view text() const { return {data_ ? data_ : "", size_}; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Where a section stands in the mapped file.
struct Span {
  std::uint64_t start = 0;
  // 32 bits keep a span at 16 bytes. The CSV scan refuses a longer record; a GeoJSON feature
  // always fits, since the file is at most 4 GiB and the collection's own text takes some of it.
  std::uint32_t length = 0;
  std::uint32_t line = 0;  // CSV: the line the record starts on
};

// Trims the names in place and compares them without regard to case, so "Slab" and "slab" clash.
// The id column is rewritten as plain "id" however it was spelled, and callers can then look for
// that one form.
void check_columns(std::vector<std::string>& columns, const std::string& file) {
  bool id = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i] = trim(columns[i]);
    if (columns[i].empty()) throw std::runtime_error(file + ": column " + std::to_string(i + 1) + " has no name");
    for (std::size_t j = 0; j < i; ++j)
      if (lowered(columns[j]) == lowered(columns[i]))
        throw std::runtime_error(file + ": the column " + columns[i] + " is named twice");
    if (lowered(columns[i]) == "id") {
      columns[i] = "id";
      id = true;
    }
  }
  if (!id) throw std::runtime_error(file + ": no column named id (each section needs its id)");
}

// ------------------------------------------------------------------- CSV

class CsvSource final : public SectionSource {
 public:
  explicit CsvSource(const fs::path& path) : file_(path) {
    std::string_view t = file_.text();
    std::size_t at = 0;
    if (t.substr(0, 3) == "\xEF\xBB\xBF") at = 3;  // a spreadsheet's byte order mark
    std::uint32_t line = 1;
    bool header = true;
    // One turn of this loop takes one record, which may run over several lines when a quoted cell
    // holds line ends. Just the span is kept; the cells are split later, in section().
    while (at < t.size()) {
      const std::size_t start = at;
      const std::uint32_t first_line = line;
      bool quoted = false;
      while (at < t.size() && (quoted || t[at] != '\n')) {
        // A doubled quote inside a quoted cell flips the state twice and leaves it as it was, so
        // "a""b" needs no case of its own.
        if (t[at] == '"') quoted = !quoted;
        if (t[at] == '\n') ++line;
        ++at;
      }
      std::size_t end = at;
      if (at < t.size()) ++at;  // the LF
      ++line;
      // Drops the CR of a CRLF line end. A line that holds nothing but a CR thus becomes empty and
      // is skipped as blank.
      if (end > start && t[end - 1] == '\r') --end;
      // Blank lines give no section, even before the header, but they have been counted, so later
      // line numbers still match the file.
      if (end == start) continue;  // a blank line
      if (end - start > 0xFFFFFFFFu) throw std::runtime_error(file_.name() + ": line " + std::to_string(first_line) +
                                                               " is longer than a row may be");
      // The first record that is not blank is the header. It is split at once because the columns
      // must be known before any section is read.
      if (header) {
        try {
          columns_ = csv_cells(t.substr(start, end - start));
        } catch (const std::exception& e) {
          throw std::runtime_error(file_.name() + ": line " + std::to_string(first_line) + ": " + e.what());
        }
        check_columns(columns_, file_.name());
        header = false;
        continue;
      }
      rows_.push_back({start, static_cast<std::uint32_t>(end - start), first_line});
    }
    // Reached with header still true when the file is empty or holds nothing but blank lines.
    if (header) throw std::runtime_error(file_.name() + ": no header row (the first line names the columns)");
  }
  const std::vector<std::string>& columns() const override { return columns_; }
  std::size_t size() const override { return rows_.size(); }
  SectionCells section(std::size_t i) const override {
    const Span& s = rows_[i];
    SectionCells out;
    out.where = "line " + std::to_string(s.line);
    std::vector<std::string> cells;
    try {
      // A quote that is not closed makes csv_cells throw; the message becomes this row's fault and
      // the other rows stay readable.
      cells = csv_cells(file_.text().substr(s.start, s.length));
    } catch (const std::exception& e) {
      out.fault = e.what();
      return out;
    }
    if (cells.size() > columns_.size())
      out.fault = std::to_string(cells.size()) + " cells where the header names " + std::to_string(columns_.size());
    // Sized by the header, not the row: with three columns, the row "a,b" leaves the third cell
    // nullopt.
    out.cells.resize(columns_.size());
    for (std::size_t c = 0; c < cells.size() && c < columns_.size(); ++c) {
      std::string v = trim(cells[c]);
      if (!v.empty()) out.cells[c] = std::move(v);
    }
    return out;
  }

 private:
  Mapped file_;
  std::vector<std::string> columns_;
  std::vector<Span> rows_;
};

// --------------------------------------------------------------- GeoJSON

// A reader of JSON's structure alone: where each value begins and ends,
// the members of an object and the elements of an array, nothing decoded.
// It refuses nesting deeper than it is told before any parser sees it.
class Scanner {
 public:
  Scanner(std::string_view t, std::size_t at = 0) : t_(t), at_(at) {}
  std::size_t at() const { return at_; }
  void skip_space() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
  }
  // Skips white space before it looks, and stays past that space even when it returns false.
  // Callers use it both to test for an optional token and to take it.
  bool eat(char c) {
    skip_space();
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c, const char* what) {
    if (!eat(c)) fail(std::string("expected ") + what);
  }
  char peek() {
    skip_space();
    return at_ < t_.size() ? t_[at_] : '\0';
  }
  // A string token, quotes included.
  std::string_view string_token() {
    skip_space();
    if (at_ >= t_.size() || t_[at_] != '"') fail("expected a string");
    const std::size_t start = at_++;
    while (at_ < t_.size() && t_[at_] != '"') {
      // A backslash takes the next byte with it, so an escaped quote does not end the string.
      if (t_[at_] == '\\') ++at_;
      ++at_;
    }
    // A backslash as the last byte moves at_ one past the end, hence the comparison with >= rather
    // than ==.
    if (at_ >= t_.size()) fail("a string is not closed");
    ++at_;
    return t_.substr(start, at_ - start);
  }
  // One value of any kind, as it stands.
  std::string_view value(int depth) {
    // Here depth is the number of containers that may still open: value(1) takes [1] but refuses
    // [[1]], and value(0) takes scalars alone. The limit bounds the recursion here and, because
    // the constructor scans the file this way first, in the JSON parser used later on a geometry.
    skip_space();
    const std::size_t start = at_;
    const char c = at_ < t_.size() ? t_[at_] : '\0';
    if (c == '"') {
      string_token();
    } else if (c == '{' || c == '[') {
      if (depth <= 0) fail("nested deeper than " + std::to_string(kDeepestFeature) + " levels");
      const char close = c == '{' ? '}' : ']';
      ++at_;
      if (!eat(close)) {
        do {
          if (c == '{') {
            string_token();
            expect(':', "':'");
          }
          value(depth - 1);
        } while (eat(','));
        expect(close, c == '{' ? "'}'" : "']'");
      }
    } else {
      // Numbers, true, false and null are taken by their characters and not checked further, so
      // 1.5e-3 runs up to the next comma, space or bracket.
      while (at_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[at_])) || t_[at_] == '-' ||
                                 t_[at_] == '+' || t_[at_] == '.'))
        ++at_;
      // Nothing was taken, as at the bracket in [1,] where a value must follow the comma.
      if (at_ == start) fail("expected a value");
    }
    return t_.substr(start, at_ - start);
  }
  // Bytes count from 1 within the text this scanner was given: the whole file during the first
  // scan, but the object alone when called through members_of.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("byte " + std::to_string(at_ + 1) + ": " + what);
  }

 private:
  std::string_view t_;
  std::size_t at_;
};

// The text of a JSON string token, decoded.
std::string decoded(std::string_view token) { return nlohmann::json::parse(token).get<std::string>(); }

// Both views point into the text that was scanned, so a Member is good for as long as that text
// is.
struct Member {
  std::string_view key;    // the token, quotes included
  std::string_view value;  // as it stands
};

// Lists the members in file order and keeps repeated keys. Each value may nest kDeepestFeature
// levels, which matches the first scan: there a feature gets one level more, for its own braces.
std::vector<Member> members_of(std::string_view object) {
  Scanner s(object);
  std::vector<Member> m;
  s.expect('{', "an object");
  if (s.eat('}')) return m;
  do {
    const std::string_view k = s.string_token();
    s.expect(':', "':'");
    m.push_back({k, s.value(kDeepestFeature)});
  } while (s.eat(','));
  s.expect('}', "'}'");
  return m;
}

// Here depth is the number of array levels above a position: 1 for a line, 2 for a polygon, 3 for
// a multipolygon. The polygon [[[0,0],[1,0],[0,0]]] recurses once and adds its ring as one line of
// three points. Numbers after the second in a position are ignored.
void lines_of(const nlohmann::json& c, int depth, std::vector<std::vector<std::pair<double, double>>>& out) {
  if (!c.is_array() || c.empty()) return;
  if (c[0].is_number()) {  // a position
    if (c.size() >= 2 && c[1].is_number()) out.push_back({{c[0].get<double>(), c[1].get<double>()}});
    return;
  }
  if (depth == 1) {  // a line of positions
    std::vector<std::pair<double, double>> line;
    // Positions that are not two numbers are left out, and the line is made of the rest.
    for (const auto& p : c)
      if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number())
        line.emplace_back(p[0].get<double>(), p[1].get<double>());
    if (!line.empty()) out.push_back(std::move(line));
    return;
  }
  for (const auto& x : c) lines_of(x, depth - 1, out);
}

class GeoJsonSource final : public SectionSource {
 public:
  // Walks the top-level members in whatever order they stand, so "type" may come after "features";
  // both flags are therefore judged after the closing brace. Columns are gathered feature by
  // feature during the same pass.
  explicit GeoJsonSource(const fs::path& path) : file_(path) {
    const std::string_view t = file_.text();
    try {
      Scanner s(t);
      s.expect('{', "a JSON object (a GeoJSON FeatureCollection)");
      bool features = false, collection = false;
      if (!s.eat('}')) {
        do {
          const std::string key = decoded(s.string_token());
          s.expect(':', "':'");
          if (key == "features") {
            features = true;
            s.expect('[', "the array of features");
            if (!s.eat(']')) {
              do {
                // The space is skipped before the position is taken, because value() returns text
                // that begins after it; otherwise start and length would describe different
                // stretches of the file.
                const std::size_t start = (s.skip_space(), s.at());
                const std::string_view v = s.value(kDeepestFeature + 1);
                feature_keys(v);
                features_.push_back({start, static_cast<std::uint32_t>(std::min<std::size_t>(v.size(), 0xFFFFFFFFu)), 0});
              } while (s.eat(','));
              s.expect(']', "']'");
            }
          } else if (key == "type") {
            // Compares the raw token, quotes included.
            collection = s.value(1) == "\"FeatureCollection\"";
          } else {
            // Other members are passed over undecoded, though still held to the nesting limit.
            s.value(kDeepestFeature + 1);
          }
        } while (s.eat(','));
        s.expect('}', "'}'");
      }
      if (!collection || !features) throw std::runtime_error("not a GeoJSON FeatureCollection with its features");
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(file_.name() + ": " + e.what());
    } catch (const std::exception& e) {
      throw std::runtime_error(file_.name() + ": " + e.what());
    }
    // Stands outside the try because check_columns puts the file name in its messages itself;
    // inside, the name would appear twice.
    check_columns(columns_, file_.name());
  }
  const std::vector<std::string>& columns() const override { return columns_; }
  std::size_t size() const override { return features_.size(); }
  SectionCells section(std::size_t i) const override {
    SectionCells out;
    out.where = "feature " + std::to_string(i + 1);
    try {
      const std::string_view f = feature(i);
      if (f.empty() || f.front() != '{') {
        out.fault = "not a JSON object";
        return out;
      }
      out.cells.resize(columns_.size());
      for (const Member& m : members_of(f)) {
        const std::string key = decoded(m.key);
        if (key == "id" && !m.value.empty() && m.value != "null") {
          // A feature's own id stands for the section unless its properties name one.
          const std::size_t c = column("id");
          // The id may stand before or after the properties. After them, this test keeps the id
          // they gave; before them, the assignment in the properties loop replaces this one. A
          // property id with a value wins either way.
          if (!out.cells[c]) out.cells[c] = cell_of(m.value);
        }
        if (key != "properties" || m.value == "null") continue;
        // Properties that are neither null nor an object make members_of throw, and that becomes
        // the fault of this section.
        for (const Member& p : members_of(m.value)) {
          const std::size_t c = column(decoded(p.key));
          if (p.value.front() == '{' || p.value.front() == '[') {
            out.fault = "the property " + decoded(p.key) + " is not a single value";
            return out;
          }
          out.cells[c] = cell_of(p.value);
        }
      }
    } catch (const std::exception& e) {
      // The cells filled before the failure are dropped, so a half-read feature does not pass for
      // one with blanks.
      out.fault = e.what();
      out.cells.clear();
    }
    return out;
  }
  // Rebuilds the feature from its raw tokens, so numbers and escapes are not rewritten. With "k":2
  // added, {"properties":{"a":1}} becomes {"properties":{"a":1,"k":2}}. Unlike section(), it lets
  // the exception through when the feature is not an object.
  std::optional<std::string> feature_with(std::size_t i, const std::string& added) const override {
    const std::string_view f = feature(i);
    std::string s = "{";
    bool placed = false;
    for (const Member& m : members_of(f)) {
      if (s.size() > 1) s += ',';
      s.append(m.key);
      s += ':';
      if (!placed && decoded(m.key) == "properties" && m.value.front() == '{') {
        // The properties as they stand, the results after the last of them.
        const std::size_t close = m.value.rfind('}');
        // The value ends with its own brace, so inner is everything before that. Trailing space is
        // stripped so that the last character tells whether a comma is needed: { } shrinks to a
        // lone opening brace and takes none.
        std::string_view inner = m.value.substr(0, close);
        while (!inner.empty() && std::isspace(static_cast<unsigned char>(inner.back()))) inner.remove_suffix(1);
        s.append(inner);
        if (!added.empty()) s += inner.back() == '{' ? "" : ",";
        s += added;
        s.append(m.value.substr(close));
        placed = true;
      } else if (!placed && decoded(m.key) == "properties") {
        s += "{" + added + "}";  // null properties
        placed = true;
      } else {
        s.append(m.value);
      }
    }
    // A feature without properties gets them as its last member, with a comma unless it had no
    // members at all.
    if (!placed) s += std::string(s.size() > 1 ? "," : "") + "\"properties\":{" + added + "}";
    return s + "}";
  }
  std::vector<std::vector<std::pair<double, double>>> geometry(std::size_t i) const override {
    std::vector<std::vector<std::pair<double, double>>> out;
    try {
      for (const Member& m : members_of(feature(i))) {
        if (decoded(m.key) != "geometry" || m.value == "null") continue;
        const nlohmann::json g = nlohmann::json::parse(m.value);
        const std::string type = g.value("type", std::string());
        // Other types, such as GeometryCollection, get -1 and yield no lines.
        const int depth = type == "Point" ? 0 : type == "MultiPoint" || type == "LineString" ? 1
                          : type == "MultiLineString" || type == "Polygon"               ? 2
                          : type == "MultiPolygon"                                        ? 3
                                                                                          : -1;
        // MultiPoint has the array depth of a LineString, but its points go in one by one; passed
        // whole at depth 1 they would be joined into a line.
        if (depth == 0 && g.contains("coordinates")) lines_of(g["coordinates"], 0, out);
        else if (type == "MultiPoint" && g.contains("coordinates"))
          for (const auto& p : g["coordinates"]) lines_of(p, 0, out);
        else if (depth > 0 && g.contains("coordinates")) lines_of(g["coordinates"], depth, out);
      }
    } catch (const std::exception&) {
      out.clear();  // a geometry that does not read is not drawn
    }
    return out;
  }
  bool has_geometry() const override { return true; }

 private:
  std::string_view feature(std::size_t i) const {
    return file_.text().substr(features_[i].start, features_[i].length);
  }
  std::size_t column(const std::string& name) const {
    const std::string l = lowered(name);
    for (std::size_t c = 0; c < columns_.size(); ++c)
      if (lowered(columns_[c]) == l) return c;
    return 0;
  }
  // A property's value as a cell: a string's text, a number as written.
  static std::optional<std::string> cell_of(std::string_view v) {
    // This is the bare JSON null. A string holding the word null still has its quotes here and
    // stays text.
    if (v == "null") return std::nullopt;
    // Numbers keep their spelling, so 10.50 stays 10.50 and does not pass through a double.
    std::string c = v.front() == '"' ? decoded(v) : std::string(v);
    c = trim(c);
    if (c.empty()) return std::nullopt;
    return c;
  }
  // The keys of a feature's properties join the columns (the first feature
  // to use a key names its column).
  void feature_keys(std::string_view f) {
    if (f.empty() || f.front() != '{') return;  // said when the section is read
    for (const Member& m : members_of(f)) {
      if (decoded(m.key) != "properties" || m.value.front() != '{') continue;
      for (const Member& p : members_of(m.value)) {
        const std::string k = trim(decoded(p.key));
        bool known = false;
        for (const std::string& c : columns_) known = known || lowered(c) == lowered(k);
        if (!known && !k.empty()) columns_.push_back(k);
      }
    }
    // Puts id in front once a feature that is an object has been read without one. This gives
    // section() a column for the feature's own id, and columns move only during construction,
    // before any cell is placed by index.
    if (std::none_of(columns_.begin(), columns_.end(), [](const std::string& c) { return lowered(c) == "id"; }))
      columns_.insert(columns_.begin(), "id");
  }

  Mapped file_;
  std::vector<std::string> columns_;
  std::vector<Span> features_;
};

// ---------------------------------------------------------------- memory

class MemorySource final : public SectionSource {
 public:
  MemorySource(std::vector<std::string> columns, std::vector<std::vector<std::optional<std::string>>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {
    check_columns(columns_, "the sections");
  }
  const std::vector<std::string>& columns() const override { return columns_; }
  std::size_t size() const override { return rows_.size(); }
  SectionCells section(std::size_t i) const override {
    SectionCells out;
    out.where = "row " + std::to_string(i + 1);
    // A row of the wrong length is the fault of that row alone; the source is still built.
    if (rows_[i].size() != columns_.size()) {
      out.fault = std::to_string(rows_[i].size()) + " values where there are " + std::to_string(columns_.size()) +
                  " columns";
      return out;
    }
    // Works on a copy, so the stored rows stay as given for other threads reading them.
    out.cells = rows_[i];
    for (auto& c : out.cells)
      if (c) {
        *c = trim(*c);
        if (c->empty()) c.reset();
      }
    return out;
  }

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
};

}  // namespace

std::vector<std::string> csv_cells(std::string_view r) {
  std::vector<std::string> cells;
  std::string cell;
  std::size_t i = 0;
  bool cell_start = true;
  // Runs one step past the last character so that the final cell is stored: "a," gives "a" and an
  // empty cell, and an empty record gives one empty cell.
  while (i <= r.size()) {
    if (i == r.size()) {
      cells.push_back(std::move(cell));
      break;
    }
    const char c = r[i];
    // A quote opens a quoted cell only as its first character. Later in a cell it is ordinary
    // text, and characters after a closing quote are added to the same cell.
    if (cell_start && c == '"') {
      ++i;
      for (;;) {
        if (i >= r.size()) throw std::runtime_error("a quoted cell is not closed");
        if (r[i] == '"') {
          if (i + 1 < r.size() && r[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += r[i++];
      }
      cell_start = false;
      continue;
    }
    if (c == ',') {
      cells.push_back(std::move(cell));
      // A string that has been moved from has no promised content, so it is cleared before the
      // next cell.
      cell.clear();
      cell_start = true;
      ++i;
      continue;
    }
    cell += c;
    cell_start = false;
    ++i;
  }
  return cells;
}

// Goes by the extension alone, in any case, and does not look at the content. Exceptions from the
// constructors pass to the caller.
std::unique_ptr<SectionSource> open_sections(const fs::path& path) {
  const std::string ext = lowered(path.extension().string());
  if (ext == ".geojson" || ext == ".json") return std::make_unique<GeoJsonSource>(path);
  return std::make_unique<CsvSource>(path);
}

std::unique_ptr<SectionSource> sections_in_memory(std::vector<std::string> columns,
                                                  std::vector<std::vector<std::optional<std::string>>> rows) {
  return std::make_unique<MemorySource>(std::move(columns), std::move(rows));
}

}  // namespace tolvan::app
