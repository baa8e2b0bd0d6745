// The program's trial-division loops against the same loops written the plain
// way, one hardware division per test, at bounds around 10^3, 10^6 and
// 2147483647, and the slowest sum of all end to end. Prints the time of each
// and, at the end, how many times faster the program's loops are, and what
// share of the plain loops' time they take.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "arithmetic/fraction.h"
#include "arithmetic/straightforward_loops.h"

namespace {

// Primes at each bound: p/p reduces to 1/1 only at the divisor p itself, and
// the fold over p, p and 1 tries every candidate up to p twice.
constexpr std::int64_t kBounds[] = {997, 999983, 2147483647};
constexpr std::int64_t kSumBound = 2147483647;

// The value, hidden from the optimiser anew at each use, so that no run of
// the loop is folded into another. A register constraint only: with the
// library's DoNotOptimize on locals (a memory-or-register constraint), the
// times here varied a thousandfold from one start to the next.
std::int32_t opaque(std::int32_t value) {
  asm volatile("" : "+r"(value));
  return value;
}

void reduction(benchmark::State& state, Fraction (*reduce)(Fraction)) {
  const auto p = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(reduce(Fraction{opaque(p), opaque(p)}));
  }
}

void fold(benchmark::State& state,
          std::optional<std::int32_t> (*multiple)(std::int32_t, std::int32_t)) {
  const auto p = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(multiple(multiple(opaque(p), opaque(p)).value(), opaque(1)));
  }
}

// The slowest input there is, 2147483646/2147483647 three times: three
// reductions to 2147483646 and two folds to 2147483647, as the program does
// them, numerator aside.
void whole_sum(benchmark::State& state, Fraction (*reduce)(Fraction),
               std::optional<std::int32_t> (*multiple)(std::int32_t, std::int32_t)) {
  for (auto _ : state) {
    Fraction fractions[3];
    for (Fraction& fraction : fractions) {
      fraction = reduce(Fraction{opaque(2147483646), opaque(2147483647)});
    }
    const auto first_two = multiple(fractions[0].denominator, fractions[1].denominator);
    benchmark::DoNotOptimize(multiple(first_two.value(), fractions[2].denominator));
  }
}

void register_all() {
  for (const std::int64_t bound : kBounds) {
    const auto unit = bound > 1000000 ? benchmark::kMillisecond : benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("reduction/program", reduction, reduce_fraction)
        ->Arg(bound)->Unit(unit);
    benchmark::RegisterBenchmark("reduction/straightforward", reduction,
                                 straightforward_reduce_fraction)
        ->Arg(bound)->Unit(unit);
    benchmark::RegisterBenchmark("fold/program", fold, least_common_multiple)
        ->Arg(bound)->Unit(unit);
    benchmark::RegisterBenchmark("fold/straightforward", fold,
                                 straightforward_least_common_multiple)
        ->Arg(bound)->Unit(unit);
  }
  benchmark::RegisterBenchmark("sum/program", whole_sum, reduce_fraction, least_common_multiple)
      ->Arg(kSumBound)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sum/straightforward", whole_sum, straightforward_reduce_fraction,
                               straightforward_least_common_multiple)
      ->Arg(kSumBound)->Unit(benchmark::kMillisecond);
}

// Shows each run as the console does, and keeps its time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();  // per iteration
    }
  }

  void print_ratios() const {
    std::printf("\nStraightforward time / program time, and program time / straightforward time:\n");
    for (const char* loop : {"reduction", "fold", "sum"}) {
      for (const std::int64_t bound : kBounds) {
        const auto program = times_.find(name(loop, "program", bound));
        const auto plain = times_.find(name(loop, "straightforward", bound));
        if (program == times_.end() || plain == times_.end()) continue;
        std::printf("  %-9s at %10lld: %6.1fx  %6.3f\n", loop, static_cast<long long>(bound),
                    plain->second / program->second, program->second / plain->second);
      }
    }
  }

 private:
  static std::string name(const char* loop, const char* form, std::int64_t bound) {
    std::string name = loop;
    name.append("/").append(form).append("/").append(std::to_string(bound));
    return name;
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_all();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
