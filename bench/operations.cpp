#include "bench/operations.h"

#include <malloc.h>
#if RYN_PRIVATE_HEAP
#include <mimalloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>

namespace Bench {
namespace {

Owned<DataBlob> Serialize(const Tree& tree) {
  return Take<DataBlob>([&](auto out) { return Data_Serialize(tree.get(), out); });
}

Tree Combine(decltype(Data_Diff) operation, const Tree& a, const Tree& b) {
  return Take<DataUnitHandle>([&](auto out) { return operation(a.get(), "", b.get(), "", out, nullptr); });
}

bool Holds(const Owned<DataBlob>& blob, const Bytes& expected) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  Check(Data_GetBlobContent(blob.get(), &data, &size));
  return std::ranges::equal(std::span(data, size), expected);
}

// The bytes of the blocks in use: the host's, and those of libryn's private heap where it has one, each block counted
// at the size of its class. All that is measured is made and freed on this thread, so its heap holds all of them.
double BytesInUse() {
  double bytes = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd);
#if RYN_PRIVATE_HEAP
  const auto addArea = [](const mi_heap_t*, const mi_heap_area_t* area, void*, std::size_t, void* sum) {
    *static_cast<double*>(sum) += static_cast<double>(area->used * area->block_size);
    return true;
  };
  mi_heap_visit_blocks(mi_heap_get_default(), false, addArea, &bytes);
#endif
  return bytes;
}

template <class Make>
double HeapBytesOf(Make make) {
  const double before = BytesInUse();
  const auto held = make();
  return BytesInUse() - before;
}

// Both libraries are given the path as text, and parse it at every call. Both getters copy the value out, and tell
// whether it is the expected one.

bool Get(const Tree& tree, const Leaf& leaf) {
  const char* path = leaf.path.c_str();
  if (leaf.value.is_string())
    return Take<char16_t>([&](auto out) { return Data_GetStringValue(tree.get(), path, out, nullptr); }).get() ==
           leaf.text;
  std::uint32_t number = 0;
  Check(Data_GetDWordValue(tree.get(), path, &number, nullptr));
  return number == leaf.value.get<std::uint32_t>();
}

bool Get(const Json& document, const Leaf& leaf) {
  const Json& found = document.at(Json::json_pointer(leaf.pointer));
  if (leaf.value.is_string())
    return found.get<std::string>() == leaf.value.get_ref<const std::string&>();
  return found.get<std::uint32_t>() == leaf.value.get<std::uint32_t>();
}

void Set(const Tree& tree, const Leaf& leaf) {
  const char* path = leaf.path.c_str();
  Check(leaf.value.is_string() ? Data_SetStringValue(tree.get(), path, leaf.text.c_str(), nullptr)
                               : Data_SetDWordValue(tree.get(), path, leaf.value.get<std::uint32_t>(), nullptr));
}

void Set(Json& document, const Leaf& leaf) { document[Json::json_pointer(leaf.pointer)] = leaf.value; }

// Hands out the leaves of a document in turn, for ever.
class LeafCycle {
 public:
  explicit LeafCycle(const Document& document) : leaves_(document.leaves) {}

  const Leaf& Next() {
    next_ = next_ + 1 < leaves_.size() ? next_ + 1 : 0;
    return leaves_[next_];
  }

 private:
  std::span<const Leaf> leaves_;
  std::size_t next_ = 0;
};

// One document in one library. Both are loaded from bytes, so that their nodes lie in memory alike.
template <class Value>
struct Inputs {
  template <class Loader, class Differ>
  Inputs(const Encodings& encodings, Loader load, Differ differ)
      : bytes(encodings.original),
        original(load(bytes)),
        twin(load(bytes)),
        changed(load(encodings.changed)),
        diff(differ(original, changed)),
        scratch(load(bytes)) {}

  const Bytes& bytes;
  Value original;
  Value twin;
  Value changed;
  Value diff;
  Value scratch;  // For "set".
};

template <class Value>
void RegisterPathOperations(const Document& document, const std::string& library, std::shared_ptr<Inputs<Value>> in) {
  if (document.leaves.empty())
    return;

  for (const Leaf& leaf : document.leaves) {
    Require(Get(in->original, leaf), "get gives the leaf's value");
    const Leaf other{leaf.pointer, leaf.path, leaf.value.is_string() ? Json("other") : Json(7U << 24), u"other"};
    Set(in->scratch, other);
    Require(Get(in->scratch, other), "set stores another value");
  }

  LeafCycle leaves(document);
  Measure(NameOf("get", document.name, library), [in, leaves]() mutable { return Get(in->original, leaves.Next()); });
  Measure(NameOf("set", document.name, library), [in, leaves]() mutable {
    Set(in->scratch, leaves.Next());
    return true;
  });
}

void RegisterOurs(const Document& document, Results& results) {
  const auto diff = [](const Tree& a, const Tree& b) { return Combine(Data_Diff, a, b); };
  const auto in = std::make_shared<Inputs<Tree>>(document.stream, Load, diff);
  Require(Holds(Serialize(in->original), in->bytes), "loading and serialising gives the same bytes");
  Require(Holds(Serialize(Copy(in->original)), in->bytes), "a copy gives the same bytes");
  Require(Compare(in->original, in->twin) == 0 && Compare(in->original, in->changed) != 0, "compare tells them apart");
  Require(Compare(Combine(Data_Merge, in->original, in->diff), in->changed) == 0, "the diff leads to the changed tree");

  const auto name = [&](const char* operation) { return NameOf(operation, document.name, "ryn"); };
  Measure(name("deserialise"), [in] { return Load(in->bytes); });
  Measure(name("serialise"), [in] { return Serialize(in->original); });
  Measure(name("diff"), [in, diff] { return diff(in->original, in->changed); });
  Measure(name("merge"), [in] { return Combine(Data_Merge, in->original, in->diff); });
  Measure(name("copy"), [in] { return Copy(in->original); });
  Measure(name("compare"), [in] { return Compare(in->original, in->twin); });
  RegisterPathOperations(document, "ryn", in);
  results.Add(name("heap"), HeapBytesOf([&] { return Load(in->bytes); }));
}

void RegisterTheirs(const Document& document, Results& results) {
  const auto load = [](const Bytes& bytes) { return Json::from_cbor(bytes); };
  const auto diff = [](const Json& a, const Json& b) { return Json::diff(a, b); };
  const auto in = std::make_shared<Inputs<Json>>(document.cbor, load, diff);
  Require(Json::to_cbor(in->original) == in->bytes, "loading and serialising gives the same CBOR");
  Require(in->original == in->twin && in->original != in->changed, "== tells them apart");
  Require(in->original.patch(in->diff) == in->changed, "the patch leads to the changed document");

  const auto name = [&](const char* operation) { return NameOf(operation, document.name, "json"); };
  Measure(name("deserialise"), [in, load] { return load(in->bytes); });
  Measure(name("serialise"), [in] { return Json::to_cbor(in->original); });
  Measure(name("diff"), [in, diff] { return diff(in->original, in->changed); });
  Measure(name("merge"), [in] { return in->original.patch(in->diff); });
  Measure(name("copy"), [in] { return Json(in->original); });
  Measure(name("compare"), [in] { return in->original == in->twin; });
  RegisterPathOperations(document, "json", in);
  results.Add(name("heap"), HeapBytesOf([&] { return load(in->bytes); }));
}

}  // namespace

void RegisterOperations(const Document& document, Results& results) {
  RegisterOurs(document, results);
  if (!document.cbor.original.empty())
    RegisterTheirs(document, results);
}

void RegisterThreadedGets(const Document& document, int threads) {
  const auto run = [&document](benchmark::State& state) {
    const Tree tree = Load(document.stream.original);
    LeafCycle leaves(document);
    for ([[maybe_unused]] auto iteration : state)
      Require(Get(tree, leaves.Next()), "get gives the leaf's value");
  };
  const std::string name = NameOf("threads", document.name, std::to_string(threads));
  benchmark::RegisterBenchmark(name.c_str(), run)->Threads(threads)->UseRealTime();
}

}  // namespace Bench
