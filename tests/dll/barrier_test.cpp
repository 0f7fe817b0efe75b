/*
 * Runs test bodies inside a generator callback, so that what they throw has to pass through
 * Data_GenerateByteArrayValues on its way out. Exceptions must come back as codes, while a thread
 * cancellation must go on to end the thread.
 */
#include <pthread.h>

#include <new>
#include <stdexcept>

#include "common/error.h"
#include "tests/dll/support.h"

namespace Testing {
namespace {

// A generator runs inside the barrier, which lets a test throw anything at it.
DataErrorCode RunInside(void (*body)()) {
  // The user pointer is the address of the parameter `body`, valid only until RunInside returns,
  // so the generator has to run during the call.
  const auto generator = [](void* user, void* /*sink*/, DataByteAppend /*append*/) {
    (*static_cast<void (**)()>(user))();
  };
  return Data_GenerateByteArrayValues(DWords(), "", &body, generator, nullptr);
}

TEST(Barrier, EveryExceptionBecomesAFailureCode) {
  EXPECT_EQ(RunInside([] { throw std::bad_alloc(); }), DATA_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(RunInside([] { throw std::length_error("vector"); }), DATA_ERROR_GENERAL);
  // An int has no std::exception base, so only a catch-all can turn it into a code.
  EXPECT_EQ(RunInside([] { throw 5; }), DATA_ERROR_GENERAL);
  EXPECT_EQ(RunInside([] { throw Common::Error(); }), DATA_ERROR_GENERAL);
}

TEST(Barrier, ACancelledThreadEndsAndTheProcessGoesOn) {
  const auto run = [](void* /*argument*/) -> void* {
    RunInside([] {
      pthread_cancel(pthread_self());
      pthread_testcancel();
    });
    return nullptr;
  };
  pthread_t thread{};
  void* result = nullptr;
  ASSERT_EQ(pthread_create(&thread, nullptr, run, nullptr), 0);
  ASSERT_EQ(pthread_join(thread, &result), 0);
  // PTHREAD_CANCELED, and not the null that `run` returns, shows that the cancellation went
  // through the barrier without being swallowed.
  EXPECT_EQ(result, PTHREAD_CANCELED);
}

}  // namespace
}  // namespace Testing
