#pragma once
// The translation gateway of "PLC 2" on the controller "ZUNA2 P". Besides the frame of every pair
// gateway it keeps the PLC variable table of its handle, made by "InitVariableTable"; a clone
// starts without one, so each open PLC handle sets up its own.

#include <memory>

#include "core/ErrorProducerNames.h"
#include "virtual/orim2/GatewayVCStoOrim2.h"

class CVariableInfoFile;

class CGatewayPlc2ToOrim2 : public TPairGateway<CGatewayPlc2ToOrim2, CGatewayVCStoOrim2>
{
    DECLARE_DYNCREATE(CGatewayPlc2ToOrim2)

public:
    CGatewayPlc2ToOrim2();
    ~CGatewayPlc2ToOrim2() override;

    static constexpr const char* k_ProducerName = k_Producer_GatewayPlc2ToOrim2;
    static std::span<const CommandHandlerGroup<CGatewayPlc2ToOrim2>> HandlerGroups();

    // The variable table; null until the first one is made.
    CVariableInfoFile* VariableTable() const { return m_pVariableTable.get(); }
    // Empties and deletes the table held, and makes a new, empty one.
    CVariableInfoFile& RenewVariableTable();

private:
    std::unique_ptr<CVariableInfoFile> m_pVariableTable;
};

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2GeneralHandlers();
CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2PlcAndProcessImageHandlers();
