#pragma once
// The page of `tolvan serve`: its HTML, style sheet and scripts, the files
// of src/app/serve/page/ compiled into the program (nothing is fetched from
// anywhere; the page works offline).
#include <optional>
#include <string_view>

namespace tolvan::app::serve {

struct PageFile {
  std::string_view name;  // "index.html", "page.js", ...
  std::string_view type;  // its Content-Type
  std::string_view bytes;
};

// The page's file of that name, or nullopt.
std::optional<PageFile> page_file(std::string_view name);

}  // namespace tolvan::app::serve
