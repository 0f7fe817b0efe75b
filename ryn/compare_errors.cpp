#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/error_parameters.h"
#include "ryn/sign.h"
#include "ryn/util/compare.h"

namespace Ryn::Util {
namespace {

using Common::ErrorParameter;
using Common::ErrorPayload;

// The longer text comes first, and texts of one length order by their bytes in memory.
int CompareWideTexts(std::u16string_view left, std::u16string_view right) {
  if (left.size() != right.size())
    return Sign(right.size() <=> left.size());
  return Sign(std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) <=> 0);
}

// The first form of value that either side has decides. The reversed orders are odd, but stored trait order and our
// peers depend on them.
int CompareParameters(const ErrorParameter& left, const ErrorParameter& right) {
  if (const int byName = Sign(left.name <=> right.name); byName != 0)
    return byName;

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

int CompareParameterLists(const ErrorPayload& leftRecord, const ErrorPayload& rightRecord) {
  const std::vector<ErrorParameter> left = Common::ReadErrorParameters(leftRecord);
  const std::vector<ErrorParameter> right = Common::ReadErrorParameters(rightRecord);
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i)
    if (const int order = CompareParameters(left[i], right[i]); order != 0)
      return order;
  return Sign(left.size() <=> right.size());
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
