// The named inputs: the rows of the input schema, as the public header
// shows them.
#include <array>

#include "engine/fields.h"

namespace tolvan::engine {

namespace {

constexpr std::size_t kCount = std::size(input::kFields);

constexpr std::array<NamedInput, kCount> project() {
  std::array<NamedInput, kCount> a{};
  for (std::size_t i = 0; i < kCount; ++i) {
    const input::Field& f = input::kFields[i];
    a[i] = NamedInput{f.name,    f.kind,        f.section,      f.index,  f.first_column, f.width, f.decimals,
                      f.unit,    f.meaning,     f.applies,      f.typical_low, f.typical_high, f.code, f.key};
  }
  return a;
}

constexpr std::array<NamedInput, kCount> kInputs = project();

// The table's names are upper-case ASCII: a lower-case ASCII letter of the
// name asked for matches its capital, any other byte only itself.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const NamedInput> named_inputs() { return kInputs; }

input::FieldRef field_of(DesignRecord& d, const NamedInput& input) {
  return input::kFields[static_cast<std::size_t>(&input - kInputs.data())].store.at(d);
}

const NamedInput* find_input(std::string_view name) {
  for (const NamedInput& n : kInputs)
    if (same_name(name, n.name)) return &n;
  return nullptr;
}

}  // namespace tolvan::engine
