// Charts: placeholders until the drawing is built; each gives a valid empty
// SVG document.
#include "app/chart.h"

namespace tolvan::app::chart {

namespace {
// Builds an SVG document holding only a size and an escaped title; line_chart, bar_chart, heat_map
// and histogram forward just those values here, so their data does not affect the result.
std::string empty(const std::string& title, int w, int h) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"><title>" + escape(title) + "</title></svg>";
}
}  // namespace

std::string line_chart(const LineChart& c, int width, int height) { return empty(c.title, width, height); }
std::string bar_chart(const BarChart& c, int width, int height) { return empty(c.title, width, height); }
std::string heat_map(const HeatMap& c, int width, int height) { return empty(c.title, width, height); }
std::string histogram(const Histogram& c, int width, int height) { return empty(c.title, width, height); }
std::string stack_vertically(const std::vector<std::string>& svgs) {
  std::string s;
  for (const auto& x : svgs) s += x;
  return s;
}

// Works in a single pass, so an ampersand it adds is not escaped again: a<b becomes a&lt;b. Text
// that is already escaped does change, &lt; becoming &amp;lt;. UTF-8 sequences pass through byte
// by byte.
std::string escape(std::string_view text) {
  std::string s;
  for (char c : text) {
    switch (c) {
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '&': s += "&amp;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}

}  // namespace tolvan::app::chart
