/*
 * Makes the documents that the benchmarks run on. MakeDocuments gets each JSON tree from the
 * records file or a generator and hands it to Prepare, which derives a changed twin, encodes both
 * as a tagged stream through Write and, unless traits are asked for, as CBOR, and samples leaves
 * of the original. The random generators have fixed seeds, so runs of one build work on the same
 * data.
 */
#include "bench/documents.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <utility>

namespace Bench {
namespace {

// Puts the fields of a record four names deep, as in "/iso/languages/aaa/alpha_3", the depth at
// which Prepare collects leaves. Of records with the same "alpha_3", the last stays.
Json KeyById(const Json& records) {
  Json languages;
  for (const Json& record : records.at("639-3"))
    languages[record.at("alpha_3").get<std::string>()] = record;
  return {{"iso", {{"languages", std::move(languages)}}}};
}

// A binary tree in which every node has a number and a label.
Json MakeNested(int depth, std::uint32_t& next) {
  Json node = {{"id", next++}};
  if (depth % 2 != 0)
    node["label"] = "node " + std::to_string(next);
  if (depth > 0) {
    // Both calls advance the same `next`, so their order fixes the ids: a tree of depth 1 has 0 at
    // the root, 1 on the left and 2 on the right.
    node["left"] = MakeNested(depth - 1, next);
    node["right"] = MakeNested(depth - 1, next);
  }
  return node;
}

// Mostly arrays of bare numbers: the worst case for us, as every number is a unit of its own.
Json MakeNumeric(std::size_t units) {
  constexpr std::uint32_t Samples = 47;
  // Besides the samples, the station, its summary, the two numbers in that and the two arrays: 100
  // units, so 50,000 units make 500 stations.
  constexpr std::size_t UnitsPerStation = 2 * Samples + 6;
  std::mt19937 random(1);
  Json stations;
  for (std::size_t i = 0; i < units / UnitsPerStation; ++i) {
    Json& station = stations[std::to_string(i) + "N"];
    station["summary"] = {{"count", Samples}, {"errors", random() % 10}};
    for (std::uint32_t sample = 0; sample < Samples; ++sample) {
      station["times"].push_back(random() % 1'000'000);
      station["values"].push_back(static_cast<double>(random()) / 1000);
    }
  }
  return {{"stations", std::move(stations)}};
}

// One "E" closes a unit with all that it holds: {"a": 7} becomes U C P "a" U 7 E E.
void Write(const Json& json, bool withTraits, StreamWriter& out) {
  out.Tags("U");
  if (json.is_object()) {
    out.Tags("C");
    for (const auto& property : json.items())
      Write(property.value(), withTraits, out.Tags("P").String(property.key()));
  } else if (json.is_array()) {
    out.Tags("A");
    for (const Json& element : json)
      Write(element, withTraits, out);
  } else if (json.is_string()) {
    out.String(json.get_ref<const std::string&>());
  } else if (json.is_number_float()) {
    out.Double(json.get<double>());
  } else {
    // Whatever is left has to be a whole number that fits 32 bits; a null throws.
    out.DWord(json.get<std::uint32_t>());
  }

  if (withTraits && json.is_primitive()) {
    out.Tags("T").String("Source").Tags("U").String("registry").Tags("E");
    out.Tags("T").String("Version").Tags("U").DWord(1).Tags("E");
    out.Tags("T").String("Version").Tags("U").DWord(2).Tags("E");
  }
  out.Tags("E");
}

// The count runs on through the whole recursion. A changed leaf keeps its type, so Write encodes
// it by the same branch.
void ChangeLeaves(Json& json, std::size_t& leaves) {
  if (json.is_structured()) {
    for (Json& child : json)
      ChangeLeaves(child, leaves);
  } else if (++leaves % 100 == 0) {
    if (json.is_string())
      json.get_ref<std::string&>() += '!';
    else
      json = json.is_number_float() ? Json(json.get<double>() + 1) : Json(json.get<std::uint32_t>() + 1);
  }
}

// `names` is how many names are still to go down. Leaves higher up and anything inside an array
// are passed over.
void CollectLeaves(const Json& json, const std::string& pointer, int names, std::vector<Leaf>& leaves) {
  if (names == 0 && json.is_primitive()) {
    leaves.push_back({pointer, pointer, json, json.is_string() ? Widen(json.get<std::string>()) : u""});
    std::ranges::replace(leaves.back().path, '/', '.');
  } else if (names > 0 && json.is_object()) {
    for (const auto& property : json.items())
      CollectLeaves(property.value(), pointer + '/' + property.key(), names - 1, leaves);
  }
}

Bytes Encode(const Json& json, bool withTraits) {
  StreamWriter out;
  Write(json, withTraits, out);
  return std::move(out.bytes);
}

Document Prepare(std::string name, const Json& json, bool withTraits = false) {
  Json changed = json;
  std::size_t leafCount = 0;
  ChangeLeaves(changed, leafCount);

  std::vector<Leaf> leaves;
  CollectLeaves(json, "", 4, leaves);
  // Shuffling before the cut draws the sample from the whole document, not just its start.
  std::ranges::shuffle(leaves, std::mt19937(1));
  leaves.resize(std::min<std::size_t>(leaves.size(), 1000));

  return {std::move(name),
          {Encode(json, withTraits), Encode(changed, withTraits)},
          withTraits ? Encodings{} : Encodings{Json::to_cbor(json), Json::to_cbor(changed)},
          leaves};
}

}  // namespace

std::vector<Document> MakeDocuments() {
  const Json records = Json::parse(std::ifstream(RECORDS_FILE));
  Json someRecords = records;
  // Needs at least 2,800 records: resizing would fill up with nulls, on which KeyById throws.
  someRecords.at("639-3").get_ref<Json::array_t&>().resize(2800);
  std::uint32_t nodes = 0;
  return {Prepare("records", records),
          Prepare("keyed", KeyById(records)),
          Prepare("nested", MakeNested(13, nodes)),
          Prepare("numeric", MakeNumeric(50'000)),
          Prepare("traits", KeyById(someRecords), /*withTraits=*/true),
          Prepare("tenth", MakeNumeric(5'000)),
          Prepare("tenfold", MakeNumeric(500'000))};
}

}  // namespace Bench
