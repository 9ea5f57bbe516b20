#pragma once
// The translation gateway of "PLC 2" on the controller "ZUNA2 P". Besides the frame of every pair
// gateway it keeps the PLC variable table of its handle, made by "InitVariableTable"; a clone
// starts without one, so each open PLC handle sets up its own.

#include <memory>
#include <string>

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
    // The most bytes of the host's data that a write of the named variable ("SetVariable")
    // sends, known before anything is sent: the width of its type in the table; 0 when the
    // write sends none (no table, a name not in it), k_AnyLength for a type whose width the
    // table does not tell.
    DWORD LargestVariableWrite(const std::string& name) const;
    static constexpr DWORD k_AnyLength = 0xFFFFFFFF;

private:
    std::unique_ptr<CVariableInfoFile> m_pVariableTable;
};

// The bytes of a process value of the type (0 Int8 to 7 UInt64, CiA 405's network-variable
// types); 0 for a type above 7, which no object has.
DWORD ProcessValueWidth(WORD type);

// The handler groups, each defined in the source of its commands.
CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2GeneralHandlers();
CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2PlcAndProcessImageHandlers();
