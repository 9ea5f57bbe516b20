#include "virtual/GatewayVCStoFamily.h"

#include <vector>

#include "core/CommandRoot.h"

CGatewayVCStoFamily::CGatewayVCStoFamily(const SObjectAccessTraits& traits,
                                         CKeptCommands::Commands commands)
    : CDeviceObjectAccess(*this, traits), m_kept(std::move(commands))
{
}

CGatewayVCStoFamily::~CGatewayVCStoFamily() = default;

BOOL CGatewayVCStoFamily::InitSubCommands(CCommandRoot* pCommand)
{
    return HandLayerParametersDown(pCommand, m_kept.All());
}

BOOL CGatewayVCStoFamily::HandLayerParametersDownWith(
    CCommandRoot* pCommand, std::initializer_list<CCommandRoot*> familyCommands)
{
    std::vector<CCommandRoot*> commands(familyCommands);
    const auto kept = m_kept.All();
    commands.insert(commands.end(), kept.begin(), kept.end());
    return HandLayerParametersDown(pCommand, commands);
}
