// Runs a piece of a test on a stack of a known size, or with a known room left on it.
#pragma once

#include <alloca.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/stack_guard.h"

namespace Ryn::Testing {

inline void RunOnThread(std::size_t stackSize, std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
  const auto run = [](void* function) -> void* {
    (*static_cast<std::function<void()>*>(function))();
    return nullptr;
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Leaves `room` bytes of the stack before the guard raises, and runs `work` there.
[[gnu::noinline]] inline void WithRoomLeft(std::size_t room, const std::function<void()>& work) {
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t left = Common::StackRoomBelow(frame);
  if (left > room + 4096) {
    volatile char* taken = static_cast<char*>(alloca(left - room));
    taken[0] = 0;
  }
  work();
}

}  // namespace Ryn::Testing
