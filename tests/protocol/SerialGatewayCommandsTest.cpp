// Which commands each serial stack's gateway takes: a command outside its set, or of another
// layer, is refused before the gateway locks or the interface layer hears of it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "commands/Command_I.h"
#include "commands/Command_PS.h"
#include "core/LayerManagerBase.h"
#include "protocol/InfoteamSerial/GatewayInfoteamSerialToI.h"
#include "protocol/TarloSerialV1/GatewayTarloSerialV1ToI.h"
#include "protocol/TarloSerialV2/GatewayTarloSerialV2ToI.h"

namespace SerialGatewayCommandsTestLocal
{
namespace
{

// Counts what reaches the interface layer and answers nothing.
class CCountingLine : public CInterfaceManagerBase
{
public:
    int commands = 0;
    int resets = 0;

    BOOL ResetPort(HANDLE, CErrorInfo*) override
    {
        ++resets;
        return TRUE;
    }
    BOOL ExecuteCommand(CCommandRoot*, HANDLE, HANDLE) override
    {
        ++commands;
        return FALSE;
    }
};

struct SGatewayCase
{
    const char* name;
    std::function<std::unique_ptr<CGateway>()> make;
    // Ids of the stack's layer that are not its own.
    std::vector<DWORD> foreignIds;
};

TEST(SerialGatewayCommands, IdsOutsideTheSetAndOtherLayersAreRefusedUntouched)
{
    const SGatewayCase cases[] = {
        {"TARLO_RS232", [] { return std::make_unique<CGatewayTarloSerialV1ToRS232>(); },
         {0, 0x10000, 0x10004, 0x20001, 0x30001}},
        {"TARLO SERIAL V2", [] { return std::make_unique<CGatewayTarloSerialV2ToRS232>(); },
         {0, 0x10001, 0x20002, 0x30000, 0x30003}},
        {"INFOTEAM SERIAL", [] { return std::make_unique<CGatewayInfoteamSerialToRS232>(); },
         {0, 0x10001, 0x20000, 0x20006, 0x30001}},
    };
    const HANDLE hPort = reinterpret_cast<HANDLE>(0x10001);
    for (const SGatewayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGateway> pGateway = c.make();
        CCountingLine line;
        for (DWORD id : c.foreignIds)
        {
            SCOPED_TRACE(id);
            // Every stack command class reads its parameters by index; the id alone decides.
            CCommand_PS_TarloSerialV2 command(id);
            command.SetTimeout(20);
            EXPECT_FALSE(pGateway->ProcessCommand(&command, &line, hPort, nullptr));
            EXPECT_FALSE(pGateway->IsLocked());
        }
        // An interface command is not the stack's, whatever its id.
        CCommand_I_RS232 lower(0x10001);
        EXPECT_FALSE(pGateway->ProcessCommand(&lower, &line, hPort, nullptr));
        EXPECT_FALSE(pGateway->ProcessCommand(nullptr, &line, hPort, nullptr));
        EXPECT_FALSE(pGateway->IsLocked());
        EXPECT_EQ(line.commands, 0);
        EXPECT_EQ(line.resets, 0);
    }
}

} // namespace
} // namespace SerialGatewayCommandsTestLocal
