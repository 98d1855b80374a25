#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

using testing::FailsWith;

// 95 percent reliability as the designs compute it (about -1.6452), on the
// examples' standard deviation, serviceability loss and roadbed.
const real kZR = ZRCALC(95.0f);
// At namespace scope, these can be used by the capture-free lambdas below.
constexpr real kSO = 0.45f;
constexpr real kDPSI = 1.7f;

struct SnCase {
  real MR;
  real W18;
  double SN;  // to three decimals
  // Compared exactly, so a changed start value or stopping rule shows even where SN still rounds
  // to the same three decimals.
  integer passes;
};

TEST(SNFW18, StructuralNumbersOfTheTable) {
  const SnCase cases[] = {
      {5000.0f, 50000.0f, 2.632, 4},    {5000.0f, 1000000.0f, 4.286, 3},
      {5000.0f, 5000000.0f, 5.413, 3},  {5000.0f, 10000000.0f, 5.945, 3},
      {5000.0f, 50000000.0f, 7.311, 3}, {30000.0f, 5000000.0f, 2.835, 4},
  };
  for (const auto& c : cases) {
    Iterates it;
    const real SN = SNFW18(kZR, kSO, kDPSI, c.MR, c.W18, &it);
    EXPECT_NEAR(SN, c.SN, 5e-4) << "MR = " << c.MR << ", W18 = " << c.W18;
    EXPECT_EQ(it.passes, c.passes) << "MR = " << c.MR << ", W18 = " << c.W18;
    EXPECT_EQ(it.last(), SN) << "the newest iterate is returned";
    // The plain call gives the same number.
    EXPECT_EQ(SNFW18(kZR, kSO, kDPSI, c.MR, c.W18), SN);
  }
}

// The pass count is asserted first so that the loop reads no entry the solver did not fill. A
// failed ASSERT leaves this helper but not the calling test.
void expect_iterates(const Iterates& it, const std::vector<double>& expected) {
  ASSERT_EQ(it.passes, static_cast<integer>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(it.value[i], expected[i], 5e-5) << "pass " << i + 1;
}

// In both runs the last step is below 0.01 and the one before it above: 5.3743 to 5.4103 is
// 0.0360, then 5.4103 to 5.4133 is 0.0030.
TEST(SNFW18, SuccessiveValues) {
  Iterates weak;
  SNFW18(kZR, kSO, kDPSI, 5000.0f, 5000000.0f, &weak);
  expect_iterates(weak, {5.3743, 5.4103, 5.4133});
  Iterates stiff;
  SNFW18(kZR, kSO, kDPSI, 30000.0f, 5000000.0f, &stiff);
  expect_iterates(stiff, {3.0884, 2.8688, 2.8391, 2.8352});
}

// A different problem is solved between two equal calls; exact equality would break if an iterate
// were kept from one call to the next.
TEST(SNFW18, EachCallStartsAfresh) {
  const real first = SNFW18(kZR, kSO, kDPSI, 5000.0f, 5000000.0f);
  SNFW18(kZR, kSO, kDPSI, 30000.0f, 50000.0f);
  EXPECT_EQ(SNFW18(kZR, kSO, kDPSI, 5000.0f, 5000000.0f), first);
}

TEST(SNFW18, NonPositiveServiceabilityLossIsAFailure) {
  for (real dpsi : {0.0f, -0.3f})
    EXPECT_TRUE(FailsWith([&] { return SNFW18(kZR, kSO, dpsi, 5000.0f, 1e6f); }, "SNFW18", "DPSI"))
        << "DPSI = " << dpsi;
}

TEST(SNFW18, NonPositiveTrafficOrModulusIsAFailure) {
  EXPECT_TRUE(FailsWith([] { return SNFW18(kZR, kSO, kDPSI, 5000.0f, 0.0f); }, "SNFW18", "W18"));
  EXPECT_TRUE(FailsWith([] { return SNFW18(kZR, kSO, kDPSI, -5000.0f, 1e6f); }, "SNFW18", "MR"));
}

TEST(SNFW18, AnIterationThatAlternatesIsStoppedByThePassCap) {
  // A serviceability loss far beyond any index scale makes the iterates
  // swing between about 2.47 and 5.78 for ever.
  Iterates it;
  EXPECT_TRUE(FailsWith([&] { return SNFW18(0.0f, 0.0f, 100.0f, 300.0f, 1e6f, &it); }, "SNFW18",
                        "SN"));
  // The recorder must hold the full count although the call ended in a failure.
  EXPECT_EQ(it.passes, kPassCap);
}

TEST(W18FSN, GivesBackTheTrafficOfTheRequiredStructure) {
  const real SN = SNFW18(kZR, kSO, kDPSI, 5000.0f, 5000000.0f);
  // The expected traffic lies slightly under 5,000,000 because the iterates approach the root from
  // below and stop just short of it.
  EXPECT_NEAR(W18FSN(kZR, kSO, kDPSI, 5000.0f, SN), 4998200.0, 50.0);
}

TEST(W18FSN, RoundTripsWithinTheToleranceOfTheIteration) {
  // A change of 0.01 in SN moves the traffic by well under one percent.
  for (real W18 : {50000.0f, 1e6f, 1e7f, 5e7f}) {
    const real SN = SNFW18(kZR, kSO, kDPSI, 5000.0f, W18);
    EXPECT_NEAR(W18FSN(kZR, kSO, kDPSI, 5000.0f, SN) / W18, 1.0, 0.01) << "W18 = " << W18;
  }
}

TEST(W18FSN, MoreStructureCarriesMoreTraffic) {
  // Starting from zero makes the first comparison require a positive traffic.
  real previous = 0;
  for (real SN : {1.0f, 2.0f, 3.5f, 5.0f, 8.0f}) {
    const real w = W18FSN(kZR, kSO, kDPSI, 5000.0f, SN);
    EXPECT_GT(w, previous) << "SN = " << SN;
    previous = w;
  }
}

TEST(W18FSN, ValuesOutsideTheEquationAreFailures) {
  EXPECT_TRUE(FailsWith([] { return W18FSN(kZR, kSO, 0.0f, 5000.0f, 4.0f); }, "W18FSN", "DPSI"));
  EXPECT_TRUE(FailsWith([] { return W18FSN(kZR, kSO, kDPSI, 0.0f, 4.0f); }, "W18FSN", "MR"));
  // An SN of -1 makes 1 + SN exactly zero, the edge of what the equation accepts.
  EXPECT_TRUE(FailsWith([] { return W18FSN(kZR, kSO, kDPSI, 5000.0f, -1.0f); }, "W18FSN", "1 + SN"));
  // A structure far beyond any road carries more than a 32-bit count.
  EXPECT_TRUE(FailsWith([] { return W18FSN(kZR, kSO, kDPSI, 5000.0f, 1e6f); }, "W18FSN", "W18"));
}

// The bounds are inclusive: 50,000 still gives 1 inch and 50,001 gives 2. These counts are below
// 2**24, so neighbouring integers stay distinct as 32-bit reals.
TEST(THMIN, ThicknessByTrafficBound) {
  const struct {
    real W18;
    real thickness;
  } cases[] = {
      {0.0f, 1.0f},        {50000.0f, 1.0f},   {50001.0f, 2.0f},     {150000.0f, 2.0f},
      {150001.0f, 2.5f},   {500000.0f, 2.5f},  {500001.0f, 3.0f},    {2000000.0f, 3.0f},
      {2000001.0f, 3.5f},  {7000000.0f, 3.5f}, {7000001.0f, 4.0f},   {1e9f, 4.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(THMIN(c.W18), c.thickness) << "W18 = " << c.W18;
}

}  // namespace
// FlexibleLoss against DPSIFL: structures and supports of every kind, each
// for a run of traffics, with and without the reliability term; the same
// loss to the last bit, a failure of both where DPSIFL fails (a traffic so
// large that the loss has no 32-bit value, a modulus of zero).
TEST(FlexibleLoss, EveryLossIsDpsiflsToTheLastBit) {
  std::mt19937 rng(37);
  auto u = [&](double a, double b) { return static_cast<real>(std::uniform_real_distribution<double>(a, b)(rng)); };
  std::size_t losses = 0, failures = 0;
  for (int stage = 0; stage < 300; ++stage) {
    const real ZR = stage % 4 == 0 ? 0.0f : u(-3.7, 0.5);
    const real SO = u(0.35, 0.5);
    const real MR = stage % 60 == 11 ? 0.0f : u(1500, 30000);
    const real SN = u(0.5, 9);
    const FlexibleLoss loss(ZR, SO, MR, SN);
    for (int i = 0; i <= 200; ++i) {
      const real W18 = i == 0 ? 0.0f : static_cast<real>(std::pow(10.0, 12.0 * i / 200));
      float expected = 0;
      bool expected_fails = false;
      try {
        expected = DPSIFL(ZR, SO, MR, SN, W18);
      } catch (const StepFailure&) {
        expected_fails = true;
      }
      try {
        const real got = loss.loss(W18);
        ASSERT_FALSE(expected_fails) << "W18 " << W18;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << "W18 " << W18;
        ++losses;
      } catch (const StepFailure&) {
        ASSERT_TRUE(expected_fails) << "W18 " << W18;
        ++failures;
      }
    }
  }
  EXPECT_GT(losses, 50000u);
  EXPECT_GT(failures, 0u);
}

}  // namespace tolvan
