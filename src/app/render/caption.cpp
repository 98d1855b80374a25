// Text set as SVG: a caption under a picture, so that a picture written to
// its own file says what it shows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/render/chart.h"

namespace tolvan::app::chart {

namespace {

// Lines of at most `columns` characters, broken between words (a word
// longer than a line stands alone on its line).
std::vector<std::string> wrapped(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      lines.push_back(line);
      line.clear();
    }
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string text_block(const std::vector<std::string>& paragraphs, int width, int font_size) {
  // An average character of a sans-serif face is a little over half its size wide.
  const double char_w = font_size * 0.56, line_h = font_size * 1.35, margin = 12;
  const std::size_t columns = static_cast<std::size_t>(std::max(10.0, (width - 2 * margin) / char_w));
  std::string body;
  double y = margin / 2;
  for (const auto& p : paragraphs) {
    for (const auto& l : wrapped(p, columns)) {
      y += line_h;
      char at[64];
      std::snprintf(at, sizeof at, "<text x=\"%.0f\" y=\"%.1f\">", margin, y);
      body += at + escape(l) + "</text>";
    }
    y += line_h * 0.3;
  }
  const int height = static_cast<int>(y + margin / 2 + 0.999);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"caption\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"" + std::to_string(font_size) +
         "\" fill=\"#333333\"><rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"#ffffff\"/>" + body + "</svg>";
}

}  // namespace tolvan::app::chart
