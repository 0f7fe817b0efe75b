// Usage: c_host reload|exhaust LIBRARY
//
// A host that is no C++ program, as an interpreter isn't. The C++ runtime arrives with the library, and each load
// starts afresh: its first error has the catalogue to load, and its threads have yet to be measured.
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier)

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ryn/dll/api.h"
#include "tests/robustness/failing_malloc.h"

#define REQUIRE(condition) ((condition) ? (void)0 : Fail(#condition, __LINE__))
#define CALL(name, ...) ((__typeof__(&(name)))dlsym(library, #name))(__VA_ARGS__)

static void* library;

// Allocations are numbered from 0 at the start of an attempt. Those in this half-open range fail.
static size_t asked;
static size_t failFrom;
static size_t failUntil;

bool MallocShouldFail(void) {
  const size_t number = asked++;
  return number >= failFrom && number < failUntil;
}

#ifdef SANITIZED
// The sanitizer looks for leaks instead, and the library takes the host's heap.
long MallocBalance(void) { return 0; }
void FindPrivateHeap(void* unused) { (void)unused; }
#endif

static void Fail(const char* condition, int line) {
  failUntil = 0;
  fprintf(stderr, "line %d, failing from allocation %zu: this doesn't hold: %s\n", line, failFrom, condition);
  exit(EXIT_FAILURE);
}

static int IsOurs(struct dl_phdr_info* module, size_t size, void* unused) {
  (void)size;
  (void)unused;
  return strstr(module->dlpi_name, "/libryn.so") != NULL || strstr(module->dlpi_name, "/libtz_") != NULL;
}

static void Load(const char* path) {
  library = dlopen(path, RTLD_LAZY);
  REQUIRE(library != NULL && dl_iterate_phdr(IsOurs, NULL));
  FindPrivateHeap(library);
}

static void Unload(void) { REQUIRE(dlclose(library) == 0 && !dl_iterate_phdr(IsOurs, NULL)); }

// Loads [an error raised in the file "f"], and fails to merge it into itself. That interns a name, asks about the
// stack, loads the catalogue and raises two errors.
static DataErrorCode Use(void) {
  static const char stream[] = "UAU\x0E\x18\0\0\0\1\7\0\0\0\0\0\0\0\0\0\0\0\0$file\0Af\0\0EE";
  DataUnitHandle* tree = NULL;
  DataErrorCode code = CALL(Data_Deserialize, &tree, stream, sizeof(stream) - 1, NULL);
  if (code == DATA_OK)
    code = CALL(Data_InplaceMerge, tree, "", tree, "", NULL);
  CALL(Data_FreeUnit, tree);
  return code;
}

static void Reload(const char* path) {
  long balance = 0;
  for (int round = 0; round < 50; ++round) {
    Load(path);
    REQUIRE(Use() == DATA_ERROR_MERGE_FAILED);
    Unload();
    // The C++ runtime stays for good, and the loader's own tables take a few rounds to settle.
    if (round == 9)
      balance = MallocBalance();
  }
  REQUIRE(MallocBalance() <= balance);
}

static void RunOnNewThread(void* (*work)(void*), void* argument) {
  pthread_t thread;
  REQUIRE(pthread_create(&thread, NULL, work, argument) == 0 && pthread_join(thread, NULL) == 0);
}

static pthread_barrier_t used;
static pthread_barrier_t unloaded;

static void* UseAndOutliveTheLibrary(void* unused) {
  (void)unused;
  REQUIRE(Use() == DATA_ERROR_MERGE_FAILED);
  pthread_barrier_wait(&used);
  pthread_barrier_wait(&unloaded);
  return NULL;
}

// A thread of the host that called the library ends after the library was unloaded. What the thread leaves to be
// done at its end, in the library or in what the library loaded, must still be there.
static void UnloadBeforeAThreadEnds(const char* path) {
  REQUIRE(pthread_barrier_init(&used, NULL, 2) == 0 && pthread_barrier_init(&unloaded, NULL, 2) == 0);
  Load(path);
  pthread_t thread;
  REQUIRE(pthread_create(&thread, NULL, UseAndOutliveTheLibrary, NULL) == 0);
  pthread_barrier_wait(&used);
  Unload();
  pthread_barrier_wait(&unloaded);
  REQUIRE(pthread_join(thread, NULL) == 0);
  pthread_barrier_destroy(&used);
  pthread_barrier_destroy(&unloaded);
}

struct Attempt {
  size_t successes;
  bool forGood;
  bool ranOut;
};

static void* UseWithLittleMemory(void* argument) {
  struct Attempt* attempt = argument;
  asked = 0;
  failFrom = attempt->successes;
  failUntil = attempt->forGood ? SIZE_MAX : failFrom + 1;
  const DataErrorCode code = Use();
  failUntil = 0;
  attempt->ranOut = asked > attempt->successes;
  REQUIRE(code == DATA_ERROR_MERGE_FAILED || (code == DATA_ERROR_OUT_OF_MEMORY && attempt->ranOut));
  REQUIRE(Use() == DATA_ERROR_MERGE_FAILED);
  return NULL;
}

static void* UseOnce(void* unused) {
  (void)unused;
  REQUIRE(Use() == DATA_ERROR_MERGE_FAILED);
  return NULL;
}

static void Exhaust(const char* path, bool onNewThread, bool forGood) {
  // As in Reload, the runtime and the loader settle first. From then on, what the loader keeps swings between rounds
  // within a bound, and an attempt that runs out of memory may leave no more than an ordinary round does.
  long settled = LONG_MIN;
  for (int round = 0; round < 10; ++round) {
    Load(path);
    RunOnNewThread(UseOnce, NULL);
    Unload();
    if (round >= 5 && MallocBalance() > settled)
      settled = MallocBalance();
  }

  struct Attempt attempt = {0, forGood, true};
  for (; attempt.ranOut; ++attempt.successes) {
    // A thread's first call allocates a block and frees it, so the smaller one that it asks for next can't fail.
    if (onNewThread && attempt.successes == 1)
      continue;
    Load(path);
    if (onNewThread)
      RunOnNewThread(UseWithLittleMemory, &attempt);
    else
      UseWithLittleMemory(&attempt);
    Unload();
    REQUIRE(MallocBalance() <= settled);
  }
  REQUIRE(attempt.successes > 1);
  printf("%zu allocations\n", attempt.successes - 1);
}

static void* ReleaseWithoutMemory(void* text) {
  failFrom = 0;
  failUntil = SIZE_MAX;
  REQUIRE(CALL(Data_FreeString, text) == DATA_OK);
  failUntil = 0;
  return NULL;
}

static void ReleaseAsAThreadsFirstCall(const char* path) {
  Load(path);
  char16_t* text = NULL;
  int length = 0;
  REQUIRE(CALL(Data_ExtractDebugInfo, NULL, &text, &length) == DATA_OK);
  RunOnNewThread(ReleaseWithoutMemory, text);
  Unload();
}

int main(int count, char** arguments) {
  REQUIRE(count == 3);
  if (strcmp(arguments[1], "reload") == 0) {
    Reload(arguments[2]);
    UnloadBeforeAThreadEnds(arguments[2]);
  } else {
    for (int variant = 0; variant < 4; ++variant)
      Exhaust(arguments[2], variant & 1, variant & 2);
    ReleaseAsAThreadsFirstCall(arguments[2]);
  }
  return EXIT_SUCCESS;
}
