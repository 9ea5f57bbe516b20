#pragma once
// The texts of the export/import dialogs and messages that are kept by number.

#include <cstddef>
#include <string>

#include "core/TextRows.h"
#include "platform/Types.h"

// A text kept by number, as a row of a table.
template <class Number>
using SNumberedText = STextRow<Number>;

// The text of the number in the table; empty for a number without one.
template <class Number, size_t N>
std::string TextOfNumber(const SNumberedText<Number> (&table)[N], Number number)
{
    const char* text = FindTextOfValue(table, number);
    return text ? text : std::string();
}

constexpr UINT IDS_PARAMETER_EXPORT_IMPORT = 1076;
constexpr UINT IDS_COMMENT_TOO_LONG = 1077;
constexpr UINT IDS_PARAMETERS_OVERWRITTEN = 1078;
constexpr UINT IDS_CONTINUE_QUESTION = 1080;

// The text of that number; empty for a number without one.
std::string LoadExportImportString(UINT id);
