#pragma once
// One value of a header record on its way between the record and a file's key or attribute, for
// the formats that describe their keys as table rows: a text, a number or a point in time, the
// others left at their defaults.

#include <string>

#include "platform/LocalTime.h"
#include "platform/Types.h"

struct SParameterFileValue
{
    std::string text;
    DWORD number = 0;
    TIME64 time = 0;

    static SParameterFileValue Text(const std::string& text)
    {
        SParameterFileValue value;
        value.text = text;
        return value;
    }
    static SParameterFileValue Number(DWORD number)
    {
        SParameterFileValue value;
        value.number = number;
        return value;
    }
    static SParameterFileValue Time(TIME64 time)
    {
        SParameterFileValue value;
        value.time = time;
        return value;
    }
};

// The short name the key and attribute tables use. The defaults are what a field gets when the
// run flag stops a reader before it.
using SValue = SParameterFileValue;
