/*
 * Sorts a caught exception into a failure kind with a message, and gives each kind its words.
 */
#include "app/core/error.h"

#include <new>

#include <nlohmann/json.hpp>

namespace tolvan::app {

const char* kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Usage: return "usage error";
    case ErrorKind::File: return "file error";
    case ErrorKind::NotFound: return "not found";
    case ErrorKind::Read: return "read failure";
    case ErrorKind::Design: return "design failure";
    case ErrorKind::Locked: return "locked";
    case ErrorKind::TooLarge: return "too large";
    case ErrorKind::Refused: return "refused";
    case ErrorKind::Busy: return "busy";
    case ErrorKind::Stopping: return "stopping";
    case ErrorKind::Program: return "program fault";
  }
  return "program fault";
}

Failure failure_of(std::exception_ptr thrown) {
  const std::string fault = "a fault of the program (please report it with the input): ";
  // Rethrowing lets the handlers choose by type, and their order matters. Error derives from
  // std::runtime_error, so it must come first or its own kind would be lost as a usage error. The
  // std::exception handler must follow the more specific ones, or bad_alloc and JSON errors would
  // end there.
  try {
    if (thrown) std::rethrow_exception(thrown);
    // A null pointer is not rethrown; it is reported as a program fault.
    return {ErrorKind::Program, fault + "nothing was thrown"};
  } catch (const Error& e) {
    return {e.kind(), e.what()};
  } catch (const std::bad_alloc&) {
    return {ErrorKind::Program, fault + "out of memory"};
  } catch (const std::runtime_error& e) {
    return {ErrorKind::Usage, e.what()};
  } catch (const nlohmann::json::exception& e) {
    return {ErrorKind::Usage, e.what()};
  } catch (const std::exception& e) {
    return {ErrorKind::Program, fault + e.what()};
  } catch (...) {
    return {ErrorKind::Program, fault + "an unknown exception"};
  }
}

}  // namespace tolvan::app
