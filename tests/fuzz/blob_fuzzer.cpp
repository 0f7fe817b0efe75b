// The input is a stream. Whatever loads from it must be a tree like any other.
#include "tests/fuzz/support.h"

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const Fuzzing::Tree tree = Fuzzing::Load({reinterpret_cast<const char*>(data), size}))
    Fuzzing::CheckWholeTreeOperations(tree);
  return 0;
}
