#pragma once
// The base of the middle classes of the four families (ZUNA2, ZUNA, ORIM2, ORIM): the object
// access over the family's row of waits and checks, the thirteen device commands that every
// family keeps for its object transfers, CAN frames, NMT and LSS (CKeptCommands), of the
// family's command class, and the six bus services over those commands. Every command's layer
// parameters below layer 4 are handed down to them before its handler runs.

#include <initializer_list>

#include "virtual/DeviceObjectAccess.h"
#include "virtual/FamilyRows.h"
#include "virtual/KeptCommands.h"

class CGatewayVCStoFamily : public CGatewayVCStoDCS, public CDeviceObjectAccess
{
public:
    ~CGatewayVCStoFamily() override;

    // Gives the command's layer parameters below layer 4 to every kept device command.
    BOOL InitSubCommands(CCommandRoot* pCommand) override;

    // ---- The bus services ------------------------------------------------------------------
    // Each runs its kept device command with the family's bus field in front (SBusField) and the
    // service's parameters behind it, in the order the handlers give them. A frame read copies
    // the returned data into the caller's buffer, never more than its length, only when the
    // command could run.
    BOOL SendCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId, WORD length,
                      const void* pData, CErrorInfo* pErrorInfo) override;
    BOOL RequestCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId,
                         WORD length, void* pData, CErrorInfo* pErrorInfo) override;
    BOOL ReadCANFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD cobId, WORD length,
                      void* pData, DWORD timeout, CErrorInfo* pErrorInfo) override;
    BOOL SendNMTService(const SDeviceCall& call, const SObjectAddress& bus, WORD nodeIdentifier,
                        WORD commandSpecifier, CErrorInfo* pErrorInfo) override;
    BOOL SendLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, const void* pData,
                      DWORD length, CErrorInfo* pErrorInfo) override;
    BOOL ReadLSSFrame(const SDeviceCall& call, const SObjectAddress& bus, WORD timeout,
                      void* pData, DWORD length, CErrorInfo* pErrorInfo) override;

protected:
    // The family's row, and its kept commands of its command class.
    CGatewayVCStoFamily(const SFamilyRow& row, CKeptCommands::Commands commands);

    // InitSubCommands for the family's further commands, then the kept ones.
    BOOL HandLayerParametersDownWith(CCommandRoot* pCommand,
                                     std::initializer_list<CCommandRoot*> familyCommands);

    CKeptCommands m_kept;

private:
    // The layer parameters below layer 4 (of the command at hand) to every kept command. Only
    // this gives the kept commands layer parameters.
    void HandToKept(const CLayerParameterStack& stack);

    // The command of the role with the bus field as parameter 0 where the family has one, and
    // the arguments, numbered from 0, behind it.
    BOOL RunOnBus(CKeptCommands::Role role, const SDeviceCall& call, const SObjectAddress& bus,
                  std::initializer_list<KeptCommand::SArgument> arguments,
                  CErrorInfo* pErrorInfo) const;
    // A frame read's data (return parameter 1), at most length bytes, when the command could
    // run.
    void CopyFrame(CKeptCommands::Role role, const SDeviceCall& call, void* pData,
                   DWORD length) const;

    const SBusField& m_bus;
    // The kept commands carry no layer parameters (as they are built).
    bool m_keptCarryNone = true;
};
