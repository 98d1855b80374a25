#pragma once
// The answers of `tolvan serve`'s JSON API, apart from HTTP: each takes the
// request's body (and query) and gives a status, a content type and a body.
// The results are the JSON of `tolvan run --json` (render/table.h), the page
// of `tolvan report` (render/page.h), the warnings of `tolvan check`.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/core/error.h"
#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app::serve {

struct Reply {
  int status = 200;
  std::string type = "application/json";
  std::string body;
};

// {"error": message} with the status.
Reply error_reply(int status, const std::string& message);

// The HTTP status of a failure of each kind, the one place the server maps
// kinds to statuses: a usage error or a body that does not hold a problem
// 400, refused 403, not found 404, locked 409, too large 413, no design 422,
// busy 429, a file that cannot be read or written and a program fault 500,
// stopping 503.
int http_status(ErrorKind kind);
// {"error": message} with the status of its kind.
Reply error_reply(const Failure& failure);
Reply json_reply(const nlohmann::json& j, int status = 200);

// The problem a body holds: TOML (format "toml", the default) or the
// fixed-column text ("fixed"). Throws std::runtime_error with the reading's
// message (naming the line and key of a TOML problem).
engine::Problem problem_of(const std::string& body, std::string_view format, const std::string& name);

// The "units" of a JSON request: "customary" or "si", as the results,
// pictures and charts are given; `otherwise` when it gives none. Throws
// std::runtime_error for anything else.
Units units_of_request(const nlohmann::json& req, Units otherwise = Units::Customary);

// GET /api/inputs[?shape=NAME]: {"shapes": [...], "inputs": [...]}, each
// input described as `tolvan inputs --json` describes it
// (app/core/input_description.h).
Reply inputs(std::string_view shape);
// GET /api/templates: the names of the template problems.
Reply templates();
// POST /api/solve: the object of `tolvan run --json` for the problem.
Reply solve(const std::string& body, std::string_view format, const std::string& name);
// POST /api/check: the warnings of `tolvan check` and the reading's failure.
Reply check(const std::string& body, std::string_view format, const std::string& name);
// POST /api/report: the page of `tolvan report` for the problem, or (a JSON
// body {"problems": [TOML, ...]}) for the alternatives side by side.
Reply report(const std::string& body, std::string_view format, const std::string& name, std::string_view type);
// POST /api/edit: the form's step. The body {"template": SHAPE} or
// {"problem": TEXT, "format": "toml"|"fixed"} and "set": [{"name", "value"}
// or {"name", "text"}], each name any of an input's (of a TOML problem's
// traffic count too: "aadt"), gives the problem after the changes as TOML and in
// fixed columns, the value of every input part of it, the warnings by
// input, the result, the pictures and TOLVAN1A's report.
Reply edit(const std::string& body);

}  // namespace tolvan::app::serve
