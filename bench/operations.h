// Our operations beside those of nlohmann/json. Each result is checked before its operation is registered.
// The documents must outlive the run.
#pragma once

#include "bench/documents.h"
#include "bench/results.h"

namespace Bench {

// "deserialise", "serialise", "diff", "merge", "copy", "compare", "get" and "set", for the libraries "ryn" and "json".
// The figures of "heap" are no times and go straight into the results.
void RegisterOperations(const Document& document, Results& results);

// "get" on each of several threads, every one with its own tree, as "threads/<document>/<number of threads>".
void RegisterThreadedGets(const Document& document, int threads);

}  // namespace Bench
