#pragma once
// A mix of axle groups a day (kips) that the axle traffic's tests give in
// TOML: two single axles, a tandem and a tridem.
namespace tolvan::testing {

inline constexpr const char* kMixedAxles = R"(
[[traffic.axles]]
type = "single"
load = 12.0
per_day = 800
[[traffic.axles]]
type = "single"
load = 18
per_day = 300
[[traffic.axles]]
type = "tandem"
load = 34.0
per_day = 600
[[traffic.axles]]
type = "tridem"
load = 45.0
per_day = 50
)";

}  // namespace tolvan::testing
