/*
 * Keeps the export/import texts in one table of number and text and answers a lookup from it, with
 * an empty string for an unlisted number.
 */
#include "exchange/ExportImportStrings.h"

namespace
{
const SNumberedText<UINT> strings[] = {
    {IDS_PARAMETER_EXPORT_IMPORT, "Parameter Export/Import"},
    {IDS_COMMENT_TOO_LONG, "Only 243 characters for comment allowed!"},
    {IDS_PARAMETERS_OVERWRITTEN, "All parameters that have been set before are overwritten with values from file!"},
    {IDS_CONTINUE_QUESTION, "Do you want to continue?"},
};
} // namespace

std::string LoadExportImportString(UINT id)
{
    return TextOfNumber(strings, id);
}
