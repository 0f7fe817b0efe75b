#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/error_parameters.h"
#include "common/flat_error_payload.h"
#include "ryn/sign.h"
#include "ryn/util/compare.h"

namespace Ryn::Util {
namespace {

using Common::ErrorParameter;
using Common::ErrorPayload;
using Common::GetFlatValue;
using Common::IsFlatErrorPayload;

// The longer text comes first, and texts of one length order by their bytes in memory.
int CompareWideTexts(std::u16string_view left, std::u16string_view right) {
  if (left.size() != right.size())
    return Sign(right.size() <=> left.size());
  return Sign(std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) <=> 0);
}

// The first form of value that either side has decides. The reversed orders are odd, but stored trait order and our
// peers depend on them.
int CompareParameterValues(const ErrorParameter& left, const ErrorParameter& right) {
  if (left.wideText != nullptr && right.wideText != nullptr)
    return CompareWideTexts(left.wideText, right.wideText);
  if (left.wideText != nullptr || right.wideText != nullptr)
    return left.wideText != nullptr ? 1 : -1;

  if (left.text != nullptr && right.text != nullptr)
    return Sign(std::strcmp(left.text, right.text) <=> 0);
  if (left.text != nullptr || right.text != nullptr)
    return left.text != nullptr ? 1 : -1;

  return Sign(right.integer <=> left.integer);
}

// Names first, in list order, and then the values.
int CompareParameters(const ErrorParameter& left, const ErrorParameter& right) {
  const int byName = Sign(left.name <=> right.name);
  return byName != 0 ? byName : CompareParameterValues(left, right);
}

int CompareReadParameterLists(const ErrorPayload& leftRecord, const ErrorPayload& rightRecord) {
  const std::vector<ErrorParameter> left = Common::ReadErrorParameters(leftRecord);
  const std::vector<ErrorParameter> right = Common::ReadErrorParameters(rightRecord);
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i)
    if (const int order = CompareParameters(left[i], right[i]); order != 0)
      return order;
  return Sign(left.size() <=> right.size());
}

bool NameComesBefore(const char* list, std::size_t place, std::string_view name) {
  std::string_view earlier;
  for (std::size_t index = 0; index < place && Common::TakeParameterName(list, earlier); ++index) {
    if (earlier == name)
      return true;
  }
  return false;
}

// The order of two flat records' lists, or nothing where the lists are better read whole. It walks both lists in step
// and reads each value where it lies, which costs no memory and no sorting. A repeated name answers its first value,
// not the one that lies at its place; but while the names agree, that first value was compared already, at the same
// place on both sides, and was equal. So values that lie apart decide, unless their name came before, and then the
// order is still to come. The walk could go on from there, but learning whether each later name came before would
// cost a look back at every place; reading the lists whole gives the same order in n log n steps.
std::optional<int> CompareFlatParameterLists(const ErrorPayload& leftRecord, const ErrorPayload& rightRecord) {
  const char* const leftList = leftRecord.ops->GetParameterNames(&leftRecord);
  const char* leftNames = leftList;
  const char* rightNames = rightRecord.ops->GetParameterNames(&rightRecord);
  std::string_view leftName;
  std::string_view rightName;
  for (std::size_t place = 0;; ++place) {
    const bool leftHasMore = Common::TakeParameterName(leftNames, leftName);
    const bool rightHasMore = Common::TakeParameterName(rightNames, rightName);
    if (!leftHasMore || !rightHasMore)
      return Sign(leftHasMore <=> rightHasMore);
    if (const int byName = Sign(leftName <=> rightName); byName != 0)
      return byName;
    const int byValue = CompareParameterValues(GetFlatValue(leftRecord, place), GetFlatValue(rightRecord, place));
    if (byValue != 0)
      return NameComesBefore(leftList, place, leftName) ? std::nullopt : std::optional(byValue);
  }
}

// Parameters in list order, and then the longer list.
int CompareParameterLists(const ErrorPayload& leftRecord, const ErrorPayload& rightRecord) {
  if (IsFlatErrorPayload(leftRecord) && IsFlatErrorPayload(rightRecord)) {
    if (const std::optional<int> order = CompareFlatParameterLists(leftRecord, rightRecord))
      return *order;
  }
  return CompareReadParameterLists(leftRecord, rightRecord);
}

std::uint32_t CodeOf(const ErrorPayload* record) { return record != nullptr ? record->code : 0; }

}  // namespace

int CompareErrors(const View::ComplexValue<Common::Error>& left, const View::ComplexValue<Common::Error>& right) {
  const ErrorPayload* leftRecord = left.GetValue().GetPayload();
  const ErrorPayload* rightRecord = right.GetValue().GetPayload();

  // One pass inwards serves both orders: the first difference of codes wins, else the last one of parameters.
  int byParameters = 0;
  for (; CodeOf(leftRecord) != 0 && CodeOf(leftRecord) == CodeOf(rightRecord);
       leftRecord = leftRecord->next, rightRecord = rightRecord->next) {
    if (const int order = CompareParameterLists(*leftRecord, *rightRecord); order != 0)
      byParameters = order;
  }
  const int byCode = Sign(CodeOf(leftRecord) <=> CodeOf(rightRecord));
  return byCode != 0 ? byCode : byParameters;
}

}  // namespace Ryn::Util
