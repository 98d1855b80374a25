#pragma once
// What the pictures and the page of solved problems share: numbers as the
// page shows them (app/core/number.h) and whether a result has a structure
// to draw.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "app/render/chart.h"
#include "app/core/number.h"
#include "app/core/table.h"
#include "tolvan/engine.h"

namespace tolvan::app::page_parts {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using app::fixed_text;

inline std::string html(std::string_view s) { return chart::escape(s); }

inline bool has_structure(const engine::Result& r) {
  return r.status == engine::Status::Ok && r.shape.pavement != engine::Pavement::Analysis;
}

using app::trim;

}  // namespace tolvan::app::page_parts
