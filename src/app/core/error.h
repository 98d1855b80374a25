#pragma once
// The one error of the companion: a message and what kind of failure it
// is. Each door says a kind its own way, in one place: the commands as an
// exit status (exit_of, commands/commands.h), the server as an HTTP status
// (http_status, serve/api.h). Whatever else is thrown is given a kind by
// failure_of: a program fault is never taken for a failure of the input.
#include <exception>
#include <stdexcept>
#include <string>

namespace tolvan::app {

enum class ErrorKind {
  Usage,     // an option, a request or a value refused (the default of a message thrown as runtime_error)
  File,      // a file or folder that cannot be read, made or written
  NotFound,  // a file, folder or job that is not there
  Read,      // an input that cannot be read as a problem at all (a .toml that does not hold one)
  Design,    // no design: every candidate or variant failed
  Locked,    // the output folder is another run's
  TooLarge,  // an input or a request beyond the size the companion takes
  Refused,   // not allowed: outside the folder, a link, a request from another site
  Busy,      // too much under way: try again later
  Stopping,  // the server is ending
  Program,   // a fault of the program itself (a broken invariant, memory running out)
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// "usage error", "file error", "not found", "read failure", "design
// failure", "locked", "too large", "refused", "busy", "stopping",
// "program fault".
const char* kind_text(ErrorKind kind);

// What was thrown, as a kind and a message: an Error's own kind; a
// std::runtime_error (the companion's messages, an engine::InputError, a
// reading's failure that was not given a kind) a usage error; a
// nlohmann::json error (a request's body) a usage error too; anything else
// (std::logic_error, std::bad_alloc, a thrown non-exception) a program
// fault, its message saying so.
struct Failure {
  ErrorKind kind = ErrorKind::Program;
  std::string message;
};
Failure failure_of(std::exception_ptr thrown);

}  // namespace tolvan::app
