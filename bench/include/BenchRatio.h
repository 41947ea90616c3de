#pragma once
// A console reporter that prints, after the runs, each case's time over its
// reference's time, both measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string name, reference;
    double aim = 0;  // the ratio the case should stay within; 0: shown only
  };
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the case.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      const std::string& name = r.run_name.function_name;
      if (!median && medians_.count(name)) continue;
      if (median) medians_[name] = true;
      seconds_[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %-28s %8s %8s\n", "case", "reference", "ratio", "aim");
    for (const Pair& p : pairs_) {
      auto a = seconds_.find(p.name), b = seconds_.find(p.reference);
      if (a == seconds_.end() || b == seconds_.end()) continue;
      const double ratio = a->second / b->second;
      if (p.aim > 0)
        std::printf("%-28s %-28s %8.3f %8.3f %s\n", p.name.c_str(), p.reference.c_str(), ratio,
                    p.aim, ratio <= p.aim ? "ok" : "MISSED");
      else
        std::printf("%-28s %-28s %8.3f %8s\n", p.name.c_str(), p.reference.c_str(), ratio, "-");
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

// Runs the registered benchmarks with the reporter.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
