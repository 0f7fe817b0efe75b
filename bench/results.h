// Registers measurements by name and keeps their results for the tables.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Bench {

// Names are "operation/document/library".
inline std::string NameOf(const std::string& operation, const std::string& document, const std::string& library) {
  return operation + '/' + document + '/' + library;
}

// Times `work`. Its result is destroyed inside the loop, so freeing it counts.
template <class Work>
benchmark::internal::Benchmark* Measure(const std::string& name, Work work) {
  const auto run = [work](benchmark::State& state) mutable {
    for ([[maybe_unused]] auto iteration : state) {
      auto result = work();
      benchmark::DoNotOptimize(result);
    }
  };
  return benchmark::RegisterBenchmark(name.c_str(), run)->UseRealTime();
}

class Results final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;

  void Add(const std::string& name, double figure) { figures_[name].push_back(figure); }

  // The median over the runs: nanoseconds for a time. Nothing if it wasn't measured.
  std::optional<double> Find(const std::string& name) const;
  std::optional<double> Ratio(const std::string& name, const std::string& base) const;

 private:
  std::map<std::string, std::vector<double>> figures_;
};

// One cell of a Markdown table.
void PrintCell(std::optional<double> figure);

}  // namespace Bench
