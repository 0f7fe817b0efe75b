// Blobs shaped to make loading and comparing slow, at two sizes. Linear cost shows as a growth of about 4.
#pragma once

#include "bench/results.h"

namespace Bench {

void RegisterHostileShapes();
void PrintHostileShapes(const Results& results);

}  // namespace Bench
