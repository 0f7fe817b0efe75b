// Runs all measurements in one process and prints them as Markdown tables. It takes Google Benchmark's options.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "bench/hostile_shapes.h"
#include "bench/operations.h"

namespace Bench {
namespace {

struct Operation {
  const char* name;
  const char* label;
};

constexpr std::array<Operation, 9> Operations{{
    {"deserialise", "deserialise"},
    {"serialise", "serialise"},
    {"diff", "diff, 1% of leaves changed"},
    {"get", "get, four names deep"},
    {"set", "set, four names deep"},
    {"merge", "merge"},
    {"copy", "deep copy"},
    {"compare", "compare equal trees"},
    {"heap", "heap bytes of a loaded tree"},
}};

constexpr std::array SharedDocuments{"records", "keyed", "nested", "numeric"};

// A figure for each document that has one, and their geometric mean.
void PrintRow(const char* label, const std::function<std::optional<double>(const char* document)>& figureOf) {
  std::printf("| %s |", label);
  double logSum = 0;
  int count = 0;
  for (const char* document : SharedDocuments) {
    const std::optional<double> figure = figureOf(document);
    PrintCell(figure);
    logSum += figure ? std::log(*figure) : 0;
    count += figure ? 1 : 0;
  }
  PrintCell(count != 0 ? std::optional(std::exp(logSum / count)) : std::nullopt);
  std::puts("");
}

void PrintRatios(const Results& results) {
  std::puts("\nlibryn divided by nlohmann/json (lower is better), and the gain from threads (higher is better)\n");
  std::puts("| operation | records | keyed | nested | numeric | geometric mean |\n|---|---|---|---|---|---|");
  for (const Operation& operation : Operations) {
    PrintRow(operation.label, [&](const char* document) {
      return results.Ratio(NameOf(operation.name, document, "ryn"), NameOf(operation.name, document, "json"));
    });
  }
  PrintRow("gets on four threads, over one", [&](const char* document) {
    return results.Ratio(NameOf("threads", document, "1"), NameOf("threads", document, "4"));
  });
}

void PrintGrowth(const Results& results) {
  std::puts("\nTen times the units of the numeric document, and the document with traits over the keyed one\n");
  std::puts("| operation | 50,000 over 5,000 | 500,000 over 50,000 | nlohmann/json, the same | traits over keyed |");
  std::puts("|---|---|---|---|---|");
  for (const Operation& operation : Operations) {
    std::printf("| %s |", operation.label);
    const auto printRatio = [&](const char* document, const char* base, const char* library) {
      PrintCell(results.Ratio(NameOf(operation.name, document, library), NameOf(operation.name, base, library)));
    };
    printRatio("numeric", "tenth", "ryn");
    printRatio("tenfold", "numeric", "ryn");
    printRatio("tenfold", "numeric", "json");
    printRatio("traits", "keyed", "ryn");
    std::puts("");
  }
}

}  // namespace
}  // namespace Bench

int main(int argc, char** argv) {
  using namespace Bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 2;

  Results results;
  const std::vector<Document> documents = MakeDocuments();
  for (const Document& document : documents)
    RegisterOperations(document, results);
  RegisterHostileShapes();
  for (const Document& document : documents) {
    if (std::ranges::count(SharedDocuments, document.name) != 0 && !document.leaves.empty()) {
      RegisterThreadedGets(document, 1);
      RegisterThreadedGets(document, 4);
    }
  }

  benchmark::RunSpecifiedBenchmarks(&results);
  PrintRatios(results);
  PrintGrowth(results);
  PrintHostileShapes(results);
}
