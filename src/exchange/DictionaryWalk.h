#pragma once
// What the export, import and conversion processes share when they walk a dictionary.

#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileJob.h"

// The dictionary of a run: a run moves every object, the internal ones too.
class CFullObjectDictionary : public CObjectDictionary
{
public:
    CFullObjectDictionary() { SetHideInternalObjects(FALSE); }
};

// Whether the process is to go on: a missing flag counts as stopped.
inline bool Running(const ParameterRunFlag* pRunFlag)
{
    return pRunFlag && pRunFlag->load() != 0;
}

// Calls f on every visible entry of the dictionary in walk order while f returns true; whether
// the walk reached the end.
template <typename F>
bool ForEachEntry(const CObjectDictionary& dictionary, F&& f)
{
    auto iterator = dictionary.CreateEntryIterator();
    if (!iterator)
        return true;
    for (iterator->MoveFirst(); !iterator->IsEnd(); iterator->MoveNext())
        if (CObjectEntry* pEntry = iterator->GetCurrent())
            if (!f(pEntry))
                return false;
    return true;
}
