// `UnitWalker` receives a tree as a sequence of events, from the hierarchy walk or from the stream reader:
//
//   unit  := BeginUnit value (OnTrait unit)* EndUnit
//   value := OnNil | OnBool | ... | OnError | OnArray unit* | OnComposite (OnProperty unit)*
//
// Arguments passed by reference are good only during the call.
#pragma once

#include <tuple>

#include "common/non_copyable.h"
#include "ryn/view/kinds.h"
#include "ryn/view/title.h"

namespace Ryn::Util {

class UnitWalker : public Common::NonCopyable {
 public:
  virtual ~UnitWalker() = default;

  virtual void BeginUnit() = 0;
  virtual void EndUnit() = 0;
  virtual void OnProperty(const Title& name) = 0;
  virtual void OnTrait(const Title& name) = 0;

  virtual void OnNil() = 0;
  virtual void OnBool(Kind::Bool value) = 0;
  virtual void OnByte(Kind::Byte value) = 0;
  virtual void OnSByte(Kind::SByte value) = 0;
  virtual void OnWord(Kind::Word value) = 0;
  virtual void OnSWord(Kind::SWord value) = 0;
  virtual void OnDWord(Kind::DWord value) = 0;
  virtual void OnSDWord(Kind::SDWord value) = 0;
  virtual void OnQWord(Kind::QWord value) = 0;
  virtual void OnSQWord(Kind::SQWord value) = 0;
  virtual void OnDouble(Kind::Double value) = 0;
  virtual void OnBlob(const Kind::Blob& value) = 0;
  virtual void OnGuid(const Kind::Guid& value) = 0;
  virtual void OnString(const Kind::String& value) = 0;
  virtual void OnError(const Kind::Error& value) = 0;
  virtual void OnArray() = 0;
  virtual void OnComposite() = 0;
};

// Raises the value event of kind K.
template <class K>
void ReportValue(UnitWalker& walker, const K& value) {
  using W = UnitWalker;
  constexpr auto event = EntryOfKind<K>(std::tuple{
      &W::OnNil, &W::OnBool, &W::OnByte, &W::OnSByte, &W::OnWord, &W::OnSWord, &W::OnDWord, &W::OnSDWord, &W::OnQWord,
      &W::OnSQWord, &W::OnDouble, &W::OnBlob, &W::OnGuid, &W::OnString, &W::OnError, &W::OnArray, &W::OnComposite});
  if constexpr (DataKind<K>)
    (walker.*event)(value);
  else
    (walker.*event)();
}

}  // namespace Ryn::Util
