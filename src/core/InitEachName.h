#pragma once
// The course of the managers' InitAll operations, which register each kind they know by name.

#include "platform/Types.h"

// init(name) for each name in order, going on past a failure, so that one kind that cannot be
// registered leaves the others usable. TRUE only when every one went well.
template <class TNames, class Init>
BOOL InitEachName(const TNames& names, Init&& init)
{
    BOOL result = TRUE;
    for (const auto& name : names)
    {
        if (!init(name))
            result = FALSE;
    }
    return result;
}
