/*
 * Keeps a controller variable's name, type and selection address as plain values and works out the
 * byte width from the type text on every call, so a later SetType changes the width too.
 */
#include "commands/Variable.h"

namespace
{
struct STypeWidth
{
    const char* type;
    DWORD width;
};
constexpr STypeWidth k_TypeWidths[] = {
    {"BOOL", 1},  {"BYTE", 1}, {"SINT", 1},  {"USINT", 1}, {"WORD", 2},  {"INT", 2},
    {"UINT", 2},  {"DWORD", 4}, {"DINT", 4}, {"UDINT", 4}, {"REAL", 4},  {"LWORD", 8},
    {"LINT", 8},  {"ULINT", 8}, {"LREAL", 8},
};
} // namespace

void CVariable::SetName(const std::string& name) { m_name = name; }

std::string CVariable::GetName() const { return m_name; }

void CVariable::SetType(const std::string& type) { m_type = type; }

std::string CVariable::GetType() const { return m_type; }

DWORD CVariable::GetWidth() const
{
    // The comparison is exact and case-sensitive: "INT" gives 2, while "int" matches no row and
    // gives 0.
    for (const STypeWidth& row : k_TypeWidths)
        if (m_type == row.type)
            return row.width;
    return 0;
}

void CVariable::SetSelectionAddress(UINT64 selectionAddress) { m_selectionAddress = selectionAddress; }

UINT64 CVariable::GetSelectionAddress() const { return m_selectionAddress; }
