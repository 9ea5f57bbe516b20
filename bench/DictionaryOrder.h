#pragma once
// The top-level objects of a dictionary in another dictionary, in their order or shuffled (with
// a fixed seed, so that every run writes them in the same order), for the benchmarks that write
// values into a template in an order other than its own.

#include <algorithm>
#include <random>
#include <vector>

#include "parameters/ObjectDictionary.h"

inline void CopyObjects(const CObjectDictionary& from, bool shuffled, CObjectDictionary* to)
{
    std::vector<const CObjectEntryBase*> entries;
    const auto cursor = from.CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
        entries.push_back(cursor->GetCurrent());
    if (shuffled)
        std::shuffle(entries.begin(), entries.end(), std::mt19937(45));
    for (const CObjectEntryBase* entry : entries)
        to->AddEntry(entry);
}
