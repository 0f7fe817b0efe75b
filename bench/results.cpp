#include "bench/results.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace Bench {

bool Results::ReportContext(const Context& context) {
  PrintBasicContext(&std::cerr, context);
  return true;
}

void Results::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration)
      Add(run.run_name.function_name, run.GetAdjustedRealTime());
  }
}

std::optional<double> Results::Find(const std::string& name) const {
  const auto entry = figures_.find(name);
  if (entry == figures_.end())
    return std::nullopt;
  std::vector<double> figures = entry->second;
  std::ranges::sort(figures);
  return figures[figures.size() / 2];
}

std::optional<double> Results::Ratio(const std::string& name, const std::string& base) const {
  const std::optional<double> figure = Find(name);
  const std::optional<double> baseFigure = Find(base);
  return figure && baseFigure ? std::optional(*figure / *baseFigure) : std::nullopt;
}

void PrintCell(std::optional<double> figure) {
  if (figure)
    std::printf(" %.2f |", *figure);
  else
    std::printf(" – |");
}

}  // namespace Bench
