#pragma once
// A page printed to PDF by a headless Chromium, an optional dependency: it
// is looked for where the caller says (an option or the TOLVAN_BROWSER
// setting in the environment), then on PATH as chromium or
// chromium-browser.
#include <optional>
#include <string>

namespace tolvan::app {

// The browser to print with, or nullopt when there is none: `given` first
// (a path or a name on PATH), then TOLVAN_BROWSER, then PATH.
std::optional<std::string> find_browser(const std::string& given);

// The PDF of the page `html` (a whole HTML document) as bytes, printed
// headless without header and footer lines; the browser gets at most
// `timeout_seconds` and is stopped after it. Throws std::runtime_error with
// what went wrong.
std::string print_pdf(const std::string& browser, const std::string& html, int timeout_seconds = 120);

}  // namespace tolvan::app
