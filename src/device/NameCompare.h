#pragma once
// The device command set layer compares device and protocol stack names without regard to
// letter case when it looks up prototypes, stacks, gateways and handles.

#include <cctype>
#include <string_view>

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
