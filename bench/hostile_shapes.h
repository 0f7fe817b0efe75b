// Blobs shaped to make loading, comparing and consolidating slow, at two sizes eight times apart. Linear cost shows as
// a growth of about 8, and n log n as a little more.
#pragma once

#include "bench/results.h"

namespace Bench {

void RegisterHostileShapes();
void PrintHostileShapes(const Results& results);

}  // namespace Bench
