// The exports' command objects, kept per thread and brought back to their first state for each
// call: a kept command shows nothing of the call before, and a command in use is never handed out
// a second time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ReusedCommand.h"
#include "commands/Command_VCS_CanOpen.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"

namespace
{
constexpr DWORD k_GetObject = 0x10001;

// Everything of a command that a frame or a layer reads or writes, as text.
std::string StateOf(CCommandRoot& command)
{
    std::string state = std::to_string(command.GetStatus()) + " timeout " + std::to_string(command.GetTimeout());
    DWORD code = 0;
    state += command.GetErrorCode(&code) ? " code " + std::to_string(code) : " no error record";
    state += command.GetGateway() ? " gateway" : "";
    state += command.IsJournalEnabled() ? " journal" : "";
    CLayerParameterStack stack;
    command.GetLayerParameterStack(&stack);
    state += " sets " + std::to_string(stack.GetCount());
    CParameterInfo& info = *command.GetParameterInfo();
    auto bytes = [&state](const CParameterBase& p) {
        state += " [";
        for (DWORD i = 0; i < p.GetLength(); ++i)
            state += std::to_string(p.GetValueBytes()[i]) + ",";
        state += "]";
    };
    for (int i = 0; i < info.GetNbOfParameters(); ++i)
        bytes(*info.GetParameterAt(i));
    for (int i = 0; i < info.GetNbOfReturnParameters(); ++i)
        bytes(*info.GetReturnParameterAt(i));
    return state;
}

// What a call may leave in a command: values in and out, a status with an error, a time-out and
// layer parameters.
void Use(CCommandRoot& command)
{
    const WORD index = 0x1000;
    const DWORD data = 0x11223344;
    command.SetParameterData(0, &index, sizeof index);
    command.SetReturnParameterData(0, &data, sizeof data);
    CErrorInfo error;
    error.SetErrorCode(k_Error_BadParameter);
    command.SetStatus(FALSE, &error);
    command.SetTimeout(250);
    command.SetJournalEnabled(FALSE);
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    const BYTE node = 3;
    set.AddParameter("NodeId", &node, 1, ODT_UINT8);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    command.SetLayerParameterStack(&stack);
}

TEST(ReusedCommandTest, AKeptCommandComesBackAsANewOneWould)
{
    CCommand_VCS_CanOpen fresh(k_GetObject);
    const std::string freshState = StateOf(fresh);
    CCommandRoot* kept = nullptr;
    // The first lease builds the kept command; the ones after it get that command back.
    for (int call = 0; call < 3; ++call)
    {
        SCOPED_TRACE(call);
        CReusedCommand<CCommand_VCS_CanOpen> lease(k_GetObject);
        EXPECT_EQ(StateOf(lease.Get()), freshState);
        if (call == 2)
        {
            EXPECT_EQ(&lease.Get(), kept);
        }
        kept = &lease.Get();
        Use(lease.Get());
        EXPECT_NE(StateOf(lease.Get()), freshState);
    }
}

TEST(ReusedCommandTest, ACommandInUseIsNotHandedOutAgain)
{
    // Twice, so that a command is kept before the nesting.
    for (int round = 0; round < 2; ++round)
    {
        CReusedCommand<CCommand_VCS_CanOpen> outer(k_GetObject);
        Use(outer.Get());
        const std::string outerState = StateOf(outer.Get());
        {
            // As an export that a host's callback calls while the outer command runs.
            CReusedCommand<CCommand_VCS_CanOpen> inner(k_GetObject);
            EXPECT_NE(&inner.Get(), &outer.Get());
            EXPECT_EQ(StateOf(inner.Get()), StateOf(*std::make_unique<CCommand_VCS_CanOpen>(k_GetObject)));
            Use(inner.Get());
        }
        EXPECT_EQ(StateOf(outer.Get()), outerState);
    }
}
} // namespace
