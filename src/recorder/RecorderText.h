#pragma once
// Text helpers that the recorder's dialogs share.

#include <algorithm>
#include <cctype>
#include <string>

inline std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}
