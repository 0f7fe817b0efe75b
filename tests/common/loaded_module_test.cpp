// A module's first error, in all the ways that a host may load the module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include "common/error.h"
#include "platform/tz_pak/resource_api.h"
#include "tests/support/failing_allocator.h"

namespace {

namespace fs = std::filesystem;
using namespace Testing;

const Common::String OutOfRangeText = u"RYN: Out of range.";

class Module {
 public:
  explicit Module(const fs::path& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
    if (!handle_)
      throw std::runtime_error(dlerror());
    raise_ = reinterpret_cast<void (*)()>(dlsym(handle_, "RaiseOutOfRange"));
  }
  ~Module() { dlclose(handle_); }

  Common::Error Raise() const {
    try {
      raise_();
    } catch (const Common::Error& error) {
      return error;
    }
    return {};
  }

 private:
  void* handle_;
  void (*raise_)();
};

class LoadedModule : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = fs::temp_directory_path() / "ryn-XXXXXX";
    ASSERT_TRUE(mkdtemp(name.data()));
    folder_ = name;
    fs::current_path(folder_);
  }

  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(folder_);
  }

  static void Install(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(RAISING_MODULE, path);
  }

  const fs::path home_ = fs::current_path();
  fs::path folder_;
};

TEST_F(LoadedModule, FindsItsCatalogueByAnyNameAfterAChangeOfDirectory) {
  Install("lib/deep/m.so");
  Install("café/m.so");
  Install("lib/m.so");
  fs::create_directory_symlink("lib/deep", "link");
  fs::create_symlink("lib/m.so", "alias.so");
  const fs::path names[] = {
      "lib/deep/m.so", "./lib//./deep/../m.so", "../" / folder_.filename() / "lib/m.so",
      "café/m.so",     folder_ / "café/m.so",   "./alias.so",
      "link/m.so",     "link/../m.so",          folder_ / "link/../m.so",
  };
  for (const fs::path& name : names) {
    fs::current_path(folder_);
    const Module module(name);
    fs::current_path("/");
    EXPECT_EQ(module.Raise().GetMessage(), OutOfRangeText) << name;
  }
}

TEST_F(LoadedModule, NeedsNeitherItsSymbolsNorItsFile) {
  Install("./m.so");
  ASSERT_EQ(std::system(STRIP_COMMAND " m.so"), 0);
  fs::copy_file("m.so", "n.so");
  const Module deleted(folder_ / "m.so");
  const Module replaced("./n.so");
  fs::remove("m.so");
  std::ofstream("upgrade") << "something else";
  fs::rename("upgrade", "n.so");
  EXPECT_EQ(deleted.Raise().GetMessage(), OutOfRangeText);
  EXPECT_EQ(replaced.Raise().GetMessage(), OutOfRangeText);
}

TEST_F(LoadedModule, OutlivesACopyOfItself) {
  Install("./m.so");
  Install("inner/m.so");
  auto first = std::make_unique<Module>("./m.so");
  fs::current_path("inner");
  const Module second("../inner/m.so");
  EXPECT_EQ(first->Raise().GetMessage(), OutOfRangeText);
  EXPECT_EQ(second.Raise().GetMessage(), OutOfRangeText);
  first.reset();
  ResourceApi::AnnounceLanguageChange();
  EXPECT_EQ(second.Raise().GetMessage(), OutOfRangeText);
}

TEST_F(LoadedModule, UnloadsWithoutATrace) {
  Module(RAISING_MODULE).Raise();  // The resource library stays, and keeps its room for subscribers.
  const size_t live = LiveAllocationCount();
  Module(RAISING_MODULE).Raise();
  EXPECT_EQ(LiveAllocationCount(), live);
  EXPECT_EQ(dlopen(RAISING_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(LoadedModule, RecoversWhenItsFirstErrorRunsOutOfMemory) {
  for (const Failure failure : {Failure::Once, Failure::ForGood}) {
    size_t silentErrors = 0;
    for (size_t successes = 0, failed = true; failed; ++successes) {
      const Module module(RAISING_MODULE);
      Common::Error first;
      try {
        const FailingAllocator allocator(successes, failure);
        first = module.Raise();
        failed = allocator.HasFailed();
      } catch (const std::bad_alloc&) {
        // The flat form passes exhaustion on.
      }
      silentErrors += first.GetCode() == Common::ErrorCode::OutOfRange && first.GetMessage().empty();
      EXPECT_EQ(module.Raise().GetMessage(), OutOfRangeText) << successes;
    }
    if (failure == Failure::Once) {
      EXPECT_GT(silentErrors, 0u);
    }
  }
}

TEST_F(LoadedModule, ThreadsFailTogetherWhileTheLanguageChanges) {
  const Module module(RAISING_MODULE);
  constexpr int ThreadCount = 8;
  std::latch start(ThreadCount);
  std::vector<std::jthread> threads(ThreadCount);
  for (std::jthread& thread : threads) {
    thread = std::jthread([&] {
      start.arrive_and_wait();
      for (int round = 0; round < 20; ++round) {
        const Common::Error error = module.Raise();
        ResourceApi::AnnounceLanguageChange();
        EXPECT_EQ(error.GetMessage(), OutOfRangeText);
      }
    });
  }
}

}  // namespace
