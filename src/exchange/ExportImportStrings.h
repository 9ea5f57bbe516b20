#pragma once
// The texts of the export/import dialogs and messages that are kept by number.

#include <cstddef>
#include <string>

#include "platform/Types.h"

// A text kept by number, as a row of a table.
template <class Number>
struct SNumberedText
{
    Number number;
    const char* text;
};

// The text of the number in the table; empty for a number without one.
template <class Number, size_t N>
std::string TextOfNumber(const SNumberedText<Number> (&table)[N], Number number)
{
    for (const SNumberedText<Number>& row : table)
        if (row.number == number)
            return row.text;
    return {};
}

constexpr UINT IDS_PARAMETER_EXPORT_IMPORT = 1076;
constexpr UINT IDS_COMMENT_TOO_LONG = 1077;
constexpr UINT IDS_PARAMETERS_OVERWRITTEN = 1078;
constexpr UINT IDS_CONTINUE_QUESTION = 1080;

// The text of that number; empty for a number without one.
std::string LoadExportImportString(UINT id);
