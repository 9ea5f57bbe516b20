#include "commands/Variable.h"

void CVariable::SetName(const std::string& name) { m_name = name; }

std::string CVariable::GetName() const { return m_name; }

void CVariable::SetType(const std::string& type) { m_type = type; }

std::string CVariable::GetType() const { return m_type; }

void CVariable::SetSelectionAddress(UINT64 selectionAddress) { m_selectionAddress = selectionAddress; }

UINT64 CVariable::GetSelectionAddress() const { return m_selectionAddress; }
