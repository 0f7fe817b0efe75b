// Seeded random trees. Names and values come from small alphabets, so that two trees often have parts in common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/trees.h"

namespace Ryn::Testing {

struct TreeOptions {
  int depth = 3;          // Levels below the top unit, through containers and traits alike.
  std::size_t width = 3;  // The most elements, properties or traits that one unit gets.
  unsigned traitPercent = 30;
  bool withNaN = false;
  std::vector<std::string> propertyNames = {"a", "b", "c", "z"};
  std::vector<std::string> traitNames = {"s", "t"};
};

// One seed gives the same trees with every compiler and standard library.
class RandomTrees {
 public:
  explicit RandomTrees(std::uint32_t seed, TreeOptions options = {});

  Tree Next() { return Make(options_.depth); }

  // A copy with one edit at some depth: a value replaced, or an element, property or trait added or removed. Now and
  // then the edit happens to change nothing.
  Tree Mutate(const Tree& tree) { return Mutate(*tree, options_.depth); }

  std::size_t Below(std::size_t bound) { return engine_() % bound; }

 private:
  Tree Make(int depth);
  Tree MakeLeaf();
  Tree Mutate(const View::Unit& unit, int depth);
  void Edit(std::vector<Member>& members, const std::vector<std::string>& names, int depth);

  template <class T>
  T Pick(const std::vector<T>& choices) {
    return choices[Below(choices.size())];
  }

  std::mt19937 engine_;
  TreeOptions options_;
};

}  // namespace Ryn::Testing
