#pragma once
// The page of `tolvan serve`: its HTML, style sheet and script, the
// project's own, compiled into the program (nothing is fetched from
// anywhere; the page works offline).
#include <string_view>

namespace tolvan::app::serve {

std::string_view page_html_text();
std::string_view page_script_text();
std::string_view page_style_text();

}  // namespace tolvan::app::serve
