/*
 * Gathers what a study was made from into one JSON object and returns it as text, leaving the
 * writing of the file to the caller.
 */
#include "app/files/study_manifest.h"

#include "tolvan/engine.h"

namespace tolvan::app {

std::string study_manifest(std::string_view command, const std::vector<StudyInput>& inputs, Units units,
                           const nlohmann::json& options, const std::vector<std::string>& files) {
  nlohmann::json in = nlohmann::json::array();
  for (const StudyInput& i : inputs) in.push_back({{"file", i.file}, {"input_sha256", i.sha256}});
  const nlohmann::json j = {{"program", "tolvan"},
                            {"version", std::string(engine::version())},
                            {"command", std::string(command)},
                            {"inputs", in},
                            {"units", units == Units::SI ? "SI" : "customary"},
                            {"options", options},
                            {"files", files}};
  // Bytes that are not valid UTF-8, as a file name may hold, become U+FFFD; the default strict
  // handler would throw on them.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace tolvan::app
