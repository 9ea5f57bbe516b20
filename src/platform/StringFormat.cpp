/*
 * Measures the formatted length first, then prints into a string of exactly that size.
 */
#include "platform/StringFormat.h"

#include <cstdio>

std::string FormatStringV(const char* format, va_list args)
{
    if (!format)
        return {};
    va_list measure;
    // The measuring call consumes its va_list, so it gets a copy and args stays usable.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}
