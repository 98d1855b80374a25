#pragma once
// What made the files of a study (a grid sweep, a Monte Carlo, a least-cost
// design): the program and its version, each input file with the SHA-256 of
// its bytes, the units and every option that decides the result, the seed
// among them; written as manifest.json beside the study's tables, so that
// they can be traced to the exact files and made again.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/si_units.h"

namespace tolvan::app {

inline constexpr const char* kStudyManifest = "manifest.json";

struct StudyInput {
  std::string file;    // as given
  std::string sha256;  // of its bytes as read
};

// The manifest's JSON text: `command` ("sweep", "optimise"), the options as
// given, the files the study wrote (beside the manifest).
std::string study_manifest(std::string_view command, const std::vector<StudyInput>& inputs, Units units,
                           const nlohmann::json& options, const std::vector<std::string>& files);

}  // namespace tolvan::app
