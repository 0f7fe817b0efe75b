// Where the library's own code gets its factories. Outside callers ask `GetRynViewUnitFactory`.
#pragma once

#include <memory>

#include "ryn/construction/unit_factory.h"

namespace Ryn::Construction {

// A factory without state, whose units hold their names and texts by value.
std::unique_ptr<UnitFactory> CreateInMemoryUnitFactory();

// The process's own in-memory factory, made on first request and never null. Every call takes `ProcessLock`.
UnitFactory* GetInMemoryUnitFactory();

// A factory over a new vocabulary: its units share their names, and the most common strings.
std::unique_ptr<UnitFactory> CreateVocabularyFactory();

}  // namespace Ryn::Construction
