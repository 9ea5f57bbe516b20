#pragma once
// The base of the middle classes of the four families (ZUNA2, ZUNA, ORIM2, ORIM): the object
// access over the family's row of waits and checks, and the thirteen device commands that every
// family keeps for its object transfers, CAN frames, NMT and LSS (CKeptCommands), of the
// family's command class. Every command's layer parameters below layer 4 are handed down to
// them before its handler runs.

#include <initializer_list>

#include "virtual/DeviceObjectAccess.h"
#include "virtual/KeptCommands.h"

class CGatewayVCStoFamily : public CGatewayVCStoDCS, public CDeviceObjectAccess
{
public:
    ~CGatewayVCStoFamily() override;

    // Gives the command's layer parameters below layer 4 to every kept device command.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

protected:
    // The family's waits, and its kept commands of its command class.
    CGatewayVCStoFamily(const SObjectAccessTraits& traits, CKeptCommands::Commands commands);

    // InitSubCommands for the family's further commands, then the kept ones.
    BOOL HandLayerParametersDownWith(CCommandRoot* pCommand,
                                     std::initializer_list<CCommandRoot*> familyCommands);

    CKeptCommands m_kept;
};
