#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// The results page of the report and the summary file, for the strategy
// the designs followed.
void RESOUT(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void RESOUT(DesignRecord& d, rec::Units& io);

// The ten life-cycle costs in the order the results write them.
inline constexpr std::array<std::string_view, 10> kCostNames = {"CCIP",  "CMIP",  "CSIP",  "CCOV1", "CMOV1",
                                                                "CSOV1", "CCOV2", "CMOV2", "CSOV2", "TNPV"};

// The results that RESOUT writes as asterisks because they do not fit their
// fields, each as "TH(2) (report F7.2, summary F9.2)".
std::vector<std::string> overflowing_results(const DesignRecord& d, const Strategy& s);

}  // namespace tolvan
