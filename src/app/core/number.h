#pragma once
// Numbers as the companion writes them in every file it makes (CSV, JSON,
// TOML, SVG, HTML) and in its messages: the fewest digits that read back to
// the same value, never "-0"; and, where a figure is shown to a fixed number
// of decimals (money to the cent, a coordinate), that text.
#include <string>
#include <string_view>

namespace tolvan::app {

// A 32-bit value written in full, in the fewest digits that read back to it
// (an exponent where that is shorter: "1e+07").
std::string number(float v);
// The double that text reads as (0.1, not 0.10000000149011612): the value of
// a 32-bit result in JSON and Python; it reads back to the same 32 bits.
double number_value(float v);
// A number written for a CSV cell or a label: the shortest text that reads
// back to the same double, without an exponent from 0.0001 up to 10^15.
std::string number_text(double v);
// A 32-bit value in the fewest digits that read back to it, without an
// exponent over the same range.
std::string number_cell(float v);
// A figure to `decimals` decimals ("14.76"), as a page or a chart shows it;
// an amount that rounds to nothing is "0.00", not "-0.00".
std::string fixed_text(double v, int decimals);

// The text without the blanks (and other white space) at either end: what
// an option's parts are read from.
std::string trim(std::string_view s);
// The text without the blanks at its end (a field's text in its columns).
std::string trim_end(std::string_view s);

// A number's text with the thousands of its whole part grouped by commas
// ("1,760,232.97", "-12,000").
std::string grouped(std::string_view number_text);

// The text in lower case (ASCII letters), for names compared in any case.
std::string lowered(std::string_view s);

}  // namespace tolvan::app
