/*
 * Gives the PLC pair gateway its list of command handler groups and manages the one variable table
 * it owns. RenewVariableTable has to run before LargestVariableWrite can answer with anything but
 * 0.
 */
#include "virtual/orim2/GatewayPlc2ToOrim2.h"

#include "parameters/VariableInfoFile.h"
#include "virtual/DriveGeneralHandlers.h"
#include "virtual/Zuna2FamilyGeneralHandlers.h"

IMPLEMENT_DYNCREATE(CGatewayPlc2ToOrim2, CGatewayVCStoDCS)

namespace
{
constexpr CommandHandlerGroup<CGatewayPlc2ToOrim2> k_HandlerGroups[] = {
    &Zuna2FamilyGeneralHandlers<CGatewayPlc2ToOrim2>,
    &Plc2ToOrim2GeneralHandlers,
    &Plc2ToOrim2PlcAndProcessImageHandlers,
    &Zuna2FamilyIoHandlers<CGatewayPlc2ToOrim2>,
    &DriveGeneralHandlers::IdentityServiceHandlers<CGatewayPlc2ToOrim2>,
};
} // namespace

CGatewayPlc2ToOrim2::CGatewayPlc2ToOrim2() = default;

CGatewayPlc2ToOrim2::~CGatewayPlc2ToOrim2()
{
    if (m_pVariableTable)
        m_pVariableTable->RemoveAll();
}

std::span<const CommandHandlerGroup<CGatewayPlc2ToOrim2>> CGatewayPlc2ToOrim2::HandlerGroups()
{
    return k_HandlerGroups;
}

CVariableInfoFile& CGatewayPlc2ToOrim2::RenewVariableTable()
{
    // References and pointers to the earlier table are invalid after this call, because the
    // assignment below destroys it.
    if (m_pVariableTable)
        m_pVariableTable->RemoveAll();
    m_pVariableTable = std::make_unique<CVariableInfoFile>();
    return *m_pVariableTable;
}

DWORD CGatewayPlc2ToOrim2::LargestVariableWrite(const std::string& name) const
{
    DWORD width = 0;
    if (!m_pVariableTable || !m_pVariableTable->FindVariable(name, nullptr, &width))
        return 0;
    // A name found with width 0 becomes k_AnyLength, as 0 already means that nothing is sent.
    return width ? width : k_AnyLength;
}
