#include "equations/flexible_performance.h"

#include <array>

namespace tolvan {

namespace {

void require_positive_dpsi(const char* function, real DPSI) {
  if (!(DPSI > 0)) domain_fail({function, "DPSI"}, DPSI, "is not positive");
}

}  // namespace

real W18FSN(real ZR, real SO, real DPSI, real MR, real SN) {
  require_positive_dpsi("W18FSN", DPSI);
  const real u = store(ext{1} + SN);
  const real A = store_finite((ext{ZR} * SO + lg(u, {"W18FSN", "1 + SN"}) * 9.36f) - 0.2f,
                              {"W18FSN", "ZR*SO"});
  const real q = store(ext{DPSI} / 2.7f);
  const real B = store(lg(q, {"W18FSN", "DPSI/2.7"}));
  const real u2 = store(ext{1} + SN);
  const real C = store_finite(
      quot(ext{1094.0f}, rpow(u2, 5.19f, {"W18FSN", "1 + SN"}), {"W18FSN", "(1 + SN)**5.19"}) + 0.4f,
      {"W18FSN", "1094/(1 + SN)**5.19"});
  const real G = store(lg(MR, {"W18FSN", "MR"}) * 2.32f - 8.07f);
  const real X = store_finite(((ext{B} / C) + A) + G, {"W18FSN", "log10(W18)"});
  return store_finite(rpow(10.0f, X, {"W18FSN", "10"}), {"W18FSN", "W18"});
}

real SNFW18(real ZR, real SO, real DPSI, real MR, real W18, Iterates* iterates) {
  require_positive_dpsi("SNFW18", DPSI);
  real SN = 5.0f;
  // A, B and G do not change from pass to pass.
  const real A = store_finite((lg(W18, {"SNFW18", "W18"}) - ext{ZR} * SO) + 0.2f, {"SNFW18", "ZR*SO"});
  const real q = store(ext{DPSI} / 2.7f);
  const real B = store(-lg(q, {"SNFW18", "DPSI/2.7"}));
  const real G = store(-(lg(MR, {"SNFW18", "MR"}) * 2.32f) + 8.07f);
  for (integer pass = 1;; ++pass) {
    const real u = store(ext{SN} + 1);
    const real C = store_finite(
        quot(ext{1094.0f}, rpow(u, 5.19f, {"SNFW18", "SN + 1"}), {"SNFW18", "(SN + 1)**5.19"}) + 0.4f,
        {"SNFW18", "1094/(SN + 1)**5.19"});
    const real X = store((((ext{B} / C) + A) + G) / 9.36f);
    const real SNnew = store_finite(rpow(10.0f, X, {"SNFW18", "10"}) - 1, {"SNFW18", "SN"});
    if (iterates) iterates->add(SNnew);
    const real dif = store(std::fabs(ext{SNnew} - SN));
    if (!(0.01f < dif)) return SNnew;
    if (pass >= kPassCap) domain_fail({"SNFW18", "SN"}, SNnew, kNotSettled);
    SN = SNnew;
  }
}

real THMIN(real W18) {
  static constexpr std::array<real, 5> bound{50000.0f, 150000.0f, 500000.0f, 2000000.0f, 7000000.0f};
  static constexpr std::array<real, 6> thick{1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
  for (std::size_t i = 0; i < bound.size(); ++i)
    if (!(bound[i] < W18)) return thick[i];
  return thick[5];
}

}  // namespace tolvan
