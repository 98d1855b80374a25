// One error model: every kind of failure has one exit status (and, in
// tests/app/serve, one HTTP status); whatever is thrown gets a kind, a fault
// of the program never the kind of a failure of the input; the places that
// fail on purpose say their kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/commands/commands.h"
#include "app/companion_support.h"
#include "app/core/error.h"
#include "app/core/table.h"
#include "app/files/output.h"
#include "app/operations/load.h"
#include "app/operations/toml_problem.h"
#include "app/operations/variants.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using app::ErrorKind;
using app::Exit;

TEST(ErrorModel, EveryKindHasOneExitStatus) {
  const struct {
    ErrorKind kind;
    Exit exit;
    const char* text;
  } cases[] = {
      {ErrorKind::Usage, Exit::Failure, "usage error"},   {ErrorKind::File, Exit::Failure, "file error"},
      {ErrorKind::NotFound, Exit::Failure, "not found"},  {ErrorKind::Read, Exit::Failure, "read failure"},
      {ErrorKind::Design, Exit::ProblemFailed, "design failure"}, {ErrorKind::Locked, Exit::Failure, "locked"},
      {ErrorKind::TooLarge, Exit::Failure, "too large"},  {ErrorKind::Refused, Exit::Failure, "refused"},
      {ErrorKind::Busy, Exit::Failure, "busy"},           {ErrorKind::Stopping, Exit::Failure, "stopping"},
      {ErrorKind::Program, Exit::ProgramFault, "program fault"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app::exit_of(c.kind), c.exit);
    EXPECT_STREQ(app::kind_text(c.kind), c.text);
  }
  EXPECT_EQ(app::code_of(Exit::ProgramFault), 4);
}

template <class F>
app::Failure failure_of(F&& thrower) {
  try {
    thrower();
  } catch (...) {
    return app::failure_of(std::current_exception());
  }
  return {};
}

TEST(ErrorModel, WhatWasThrownGetsAKind) {
  const struct {
    const char* what;
    app::Failure failure;
    ErrorKind kind;
  } cases[] = {
      {"an error of a kind", failure_of([] { throw app::Error(ErrorKind::Locked, "out: locked"); }), ErrorKind::Locked},
      {"a message", failure_of([] { throw std::runtime_error("--vary: no"); }), ErrorKind::Usage},
      {"an input's name", failure_of([] { throw engine::InputError("X", "no input X"); }), ErrorKind::Usage},
      {"a request's JSON", failure_of([] { (void)nlohmann::json::parse("{"); }), ErrorKind::Usage},
      {"a broken invariant", failure_of([] { throw std::logic_error("no template x"); }), ErrorKind::Program},
      {"an index out of range", failure_of([] { (void)std::vector<int>().at(3); }), ErrorKind::Program},
      {"memory running out", failure_of([] { throw std::bad_alloc(); }), ErrorKind::Program},
      {"not an exception", failure_of([] { throw 42; }), ErrorKind::Program},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.failure.kind, c.kind);
    EXPECT_FALSE(c.failure.message.empty());
    EXPECT_EQ(c.failure.message.find("a fault of the program") == 0, c.kind == ErrorKind::Program) << c.failure.message;
  }
  EXPECT_EQ(cases[0].failure.message, "out: locked");
}

// The places that fail on purpose say the kind of their failure.
TEST(ErrorModel, FailuresOfFilesAndReadingsSayTheirKind) {
  Scratch s;
  const auto kind_of = [](auto&& f) { return failure_of(f).kind; };
  EXPECT_EQ(kind_of([&] { app::load_problem(s / "NONE.toml"); }), ErrorKind::NotFound);
  EXPECT_EQ(kind_of([&] { app::expand_inputs({(s / "nothing").string()}); }), ErrorKind::NotFound);
  fs::create_directories(s / "folder.DAT");
  EXPECT_EQ(kind_of([&] { app::load_problem(s / "folder.DAT"); }), ErrorKind::File);
  {
    std::ofstream big(s / "BIG.DAT");
  }
  fs::resize_file(s / "BIG.DAT", app::kLargestInput + 1);
  EXPECT_EQ(kind_of([&] { app::load_problem(s / "BIG.DAT"); }), ErrorKind::TooLarge);
  EXPECT_EQ(kind_of([] { app::problem_from_toml_text("[problem\nprobno = 1", "BAD.toml"); }), ErrorKind::Read);
  EXPECT_EQ(kind_of([] { app::problem_from_toml_text("[problem]\nprobno = 1\n", "BAD.toml"); }), ErrorKind::Read);
  const app::FolderLock held(s / "out");
  EXPECT_EQ(kind_of([&] { app::FolderLock again(s / "out"); }), ErrorKind::Locked);
}

// A fault of the program is never filed as a failure of the input: not as
// a read failure in the table of `tolvan run`, not as a design failure of a
// variant.
TEST(ErrorModel, AProgramFaultIsFiledAsOne) {
  const app::Row fault = app::unread_row("P.toml", {ErrorKind::Program, "a fault of the program: x"});
  EXPECT_EQ(fault.result.status, engine::Status::ProgramFault);
  EXPECT_EQ(app::result_cells(fault)[3], "program fault");
  for (ErrorKind k : {ErrorKind::Read, ErrorKind::NotFound, ErrorKind::File, ErrorKind::TooLarge}) {
    const app::Row unread = app::unread_row("P.toml", {k, "P.toml: no"});
    EXPECT_EQ(unread.result.status, engine::Status::ReadFailure);
    EXPECT_EQ(app::result_cells(unread)[3], "read failure");
    EXPECT_EQ(app::result_cells(unread)[4], "P.toml: no");
  }
  const struct {
    engine::Status status;
    app::VariantOutcome outcome;
    const char* text;
  } variants[] = {
      {engine::Status::Ok, app::VariantOutcome::Ok, "ok"},
      {engine::Status::ReadFailure, app::VariantOutcome::ReadFailure, "read failure"},
      {engine::Status::DesignFailure, app::VariantOutcome::DesignFailure, "design failure"},
      {engine::Status::ProgramFault, app::VariantOutcome::ProgramFault, "program fault"},
  };
  for (const auto& v : variants) {
    EXPECT_EQ(app::outcome_of(v.status), v.outcome) << v.text;
    EXPECT_EQ(app::outcome_text(v.outcome), v.text);
  }
}

// Through the program: a file that is not there is a row of a read failure
// and exit status 1, as a .toml that holds no problem is.
TEST(ErrorModel, TheRunFilesAnUnreadableInputAsAReadFailure) {
  Scratch s;
  spit(s / "BAD.toml", "[problem\n");
  const Tolvan t = tolvan(s.dir(), {"run", "-q", "BAD.toml", "-o", "out"});
  EXPECT_EQ(t.status, 1) << t.err;
  const std::string table = slurp(s / "out/results.csv");
  EXPECT_NE(table.find("BAD.toml,,,read failure,"), std::string::npos) << table;
}

}  // namespace
}  // namespace tolvan::testing
