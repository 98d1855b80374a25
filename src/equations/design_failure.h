#pragma once
// A step failure: a value for which an equation or a design step has no
// result (a logarithm of a non-positive number, a division by zero, a
// negative base under a fractional power, an iteration that does not settle).
// It travels up to the main routine, which prints it and ends the run.

#include <stdexcept>
#include <string>
#include <type_traits>

namespace tolvan {

struct StepFailure : std::runtime_error {
  std::string function;   // the equation or step that has no result: "SNFW18"
  std::string quantity;   // the quantity in the program's own terms: "DPSI"
  long double value = 0;  // its value
  std::string condition;  // what is wrong with it: "is not positive"
  std::string design;     // the design step that called it: "FLXDES" (may be empty)
  std::string inputs;     // the inputs to look at (may be empty)

  StepFailure(std::string fn, std::string qty, long double v, std::string cond)
      : std::runtime_error(fn + ": " + qty + " " + cond),
        function(std::move(fn)),
        quantity(std::move(qty)),
        value(v),
        condition(std::move(cond)) {}
};

// A failure of a design step itself: the step, the quantity in its own terms,
// its value, what is wrong and the inputs to look at.
[[noreturn]] inline void design_fail(const std::string& design, const std::string& quantity,
                                     long double value, const std::string& condition,
                                     const std::string& inputs) {
  StepFailure f(design, quantity, value, condition);
  f.design = design;
  f.inputs = inputs;
  throw f;
}

// Runs the body of a design step. A failure from an equation inside it is
// completed with the step's name and, when it names none, the inputs to look
// at, then carried on. `inputs` is their text, or a function that gives it
// from the name of the equation that failed.
template <class Inputs, class Body>
void within_design(const char* design, const Inputs& inputs, Body&& body) {
  try {
    body();
  } catch (StepFailure& f) {
    if (f.design.empty()) f.design = design;
    if (f.inputs.empty()) {
      if constexpr (std::is_invocable_v<const Inputs&, const std::string&>) f.inputs = inputs(f.function);
      else f.inputs = inputs;
    }
    throw;
  }
}

}  // namespace tolvan
