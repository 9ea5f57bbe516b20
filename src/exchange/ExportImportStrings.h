#pragma once
// The texts of the export/import dialogs and messages that are kept by number.

#include <string>

#include "platform/Types.h"

constexpr UINT IDS_PARAMETER_EXPORT_IMPORT = 1076;
constexpr UINT IDS_COMMENT_TOO_LONG = 1077;
constexpr UINT IDS_PARAMETERS_OVERWRITTEN = 1078;
constexpr UINT IDS_CONTINUE_QUESTION = 1080;

// The text of that number; empty for a number without one.
std::string LoadExportImportString(UINT id);
