// What every export shares: the exception barrier, the errors that the interface raises itself, and the checks on
// pointers and lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "common/error.h"
#include "ryn/dll/api.h"

namespace Ryn::Dll {

// The C++ runtime keeps a thread's exceptions in thread-local storage. In a host that loaded it late, the loader
// allocates that at the first throw, and ends the process if it can't. So it is claimed at a thread's first call, and
// not when memory has just run out. Gives false if it is too late even now.
[[gnu::cold]] bool PrepareThreadToThrow() noexcept;
[[gnu::tls_model("initial-exec")]] inline constinit thread_local bool threadCanThrow = false;

// The one exception barrier. It is not noexcept, because a thread may be cancelled inside a caller's generator.
template <class Work>
DataErrorCode Guarded(const Work& work) {
  if (!threadCanThrow && !PrepareThreadToThrow())
    return DATA_ERROR_OUT_OF_MEMORY;
  try {
    work();
    return DATA_OK;
  } catch (const Common::Error& error) {
    // An error without a record has code 0, but the work was cut short all the same.
    const DataErrorCode code = error.GetCode();
    return code != DATA_OK ? code : DATA_ERROR_GENERAL;
  } catch (const std::bad_alloc&) {
    return DATA_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    // A cancelled or exiting thread unwinds without a C++ exception. Stopping that would abort the process.
    if (!std::current_exception())
      throw;
    return DATA_ERROR_GENERAL;
  }
}

// All of these have the code `ErrorCode::General`. A path is shown as the caller gave it.
Common::Error NotImplemented();
Common::Error NullOutputReference();
Common::Error NullReference();
Common::Error ApplyingDiffToEmptyUnit();
Common::Error RemoveMissingProperty(const char* path);
Common::Error UnitArrayExpected(const char* path);
Common::Error InvalidArrayItem(const char* path, std::uint64_t index);
Common::Error ArrayUnitIndexAccess(const char* path, std::uint64_t index);
Common::Error AmbiguousWriteBack();

// For out arguments and handles.
template <class T>
T* CheckOutputReference(T* pointer) {
  if (pointer == nullptr)
    throw NullOutputReference();
  return pointer;
}

// For values.
template <class T>
T* CheckReference(T* pointer) {
  if (pointer == nullptr)
    throw NullReference();
  return pointer;
}

// Raises `ErrorCode::OutOfRange` for a length that an int would misreport.
int CheckLength(std::size_t length);

}  // namespace Ryn::Dll
