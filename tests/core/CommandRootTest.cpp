/*
 * Exercises a command object from the bare state through execution, cloning, XML text and binary
 * archive. A scripted gateway stands in for the transport: Execute reaches its ProcessCommand,
 * which fills the return parameter and reports the outcome through SetStatus on that same command,
 * and a recording journal manager notes the hooks called around it. A gateway and a journal
 * manager have to be set on a command before Execute for either to take part. The XML tests write
 * a command as text and read it into a second one, while the archive tests compare bytes, round
 * trips and cut-off input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/JournalManagerBase.h"
#include "core/JournalTime.h"
#include "core/LayerParameter.h"
#include "core/XXMLFile.h"
#include "platform/Archive.h"

namespace CommandRootTestLocal
{
namespace
{

using Bytes = std::vector<BYTE>;

namespace
{
// With the default argument the producer carries an empty command name, which is the state in
// which SetStatus fills in the name of the command that holds the error.
CErrorProducer Producer(LayerId kind, const std::string& name, const std::string& commandName = "")
{
    CErrorProducer producer;
    producer.Init(kind, name);
    producer.SetCommandName(commandName);
    return producer;
}

// A gateway whose exchange ends with a given result and error.
class CScriptedGateway : public CGateway
{
public:
    // Plays one exchange in the order the tests rely on: return data first, then the status with
    // its error, then the optional lock. The handles and the layer manager are ignored, so tests
    // may pass null for them.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase*, HANDLE, HANDLE) override
    {
        ++calls;
        const BYTE answer = 7;
        // The result is ignored because some tests execute a plain CCommandRoot that defines no
        // return parameter 0. A command with a one-byte return parameter 0 receives the 7.
        pCommand->SetReturnParameterData(0, &answer, 1);
        CErrorInfo error;
        // Success also hands over an error record, with code 0, so after a good run the command
        // holds an error info whose code reads 0 rather than none.
        if (succeed)
            error.SetError(0, producer.get());
        else
            error.SetError(errorCode, producer.get());
        pCommand->SetStatus(succeed, &error);
        // The lock is left held on return so that Execute can find the gateway still locked. The
        // test that sets keepLock has to call Unlock itself before it runs the gateway again.
        if (keepLock)
            Lock(1000);
        return succeed;
    }

    int calls = 0;
    BOOL succeed = TRUE;
    BOOL keepLock = FALSE;
    DWORD errorCode = 0;
    // Owned by the gateway and null by default, in which case the error is reported without a
    // producer. A test may rename it between two executions to change what the next one reports.
    std::unique_ptr<CErrorProducer> producer;
};

// Records the hooks that an execution calls, in order.
class CRecordingJournalManager : public CJournalManagerBase
{
public:
    // Writes a fixed run time, so a test that reads 1234 from the command's own journal time knows
    // that Execute passed that object to the hook and not a temporary one.
    BOOL StartCommandTime(CJournalTime* pTime) override
    {
        log.push_back("start");
        pTime->SetJournalRunTime(1234);
        return TRUE;
    }
    // The duration differs from the run time above, so the two values cannot be mistaken for one
    // another when a test reads both back.
    BOOL StopCommandTime(CJournalTime* pTime) override
    {
        log.push_back("stop");
        pTime->SetCommandDuration(56);
        return TRUE;
    }
    // These four overrides differ only in the tag they log, which shows to which layer's hook the
    // base class routed the command. The transaction handle and the command are not looked at.
    BOOL AddCommand_VCS(HANDLE, CCommandRoot*) override { return Record("VCS"); }
    BOOL AddCommand_DCS(HANDLE, CCommandRoot*) override { return Record("DCS"); }
    BOOL AddCommand_PS(HANDLE, CCommandRoot*) override { return Record("PS"); }
    BOOL AddCommand_I(HANDLE, CCommandRoot*) override { return Record("I"); }

    // Entries are appended in call order, so comparing the whole vector checks the sequence as
    // well as the set of hooks.
    std::vector<std::string> log;

private:
    BOOL Record(const char* layer)
    {
        log.push_back(std::string("add ") + layer);
        return TRUE;
    }
};

// The shape of the common command "GetNbOfDeviceErrors" of the virtual command set.
class CNbOfDeviceErrorsCommand : public CCommandRoot
{
public:
    // Return parameter 0 is one byte wide, matching the single byte that CScriptedGateway sends.
    // The id 0x12 shows up as 18 in the XML tests.
    CNbOfDeviceErrorsCommand()
    {
        SetCommandInfo("GetNbOfDeviceErrors", VIRTUAL_COMMAND_SET_LAYER, 0x12);
        AddReturnParameter(0, "nbOfDeviceError", ODT_UINT8);
    }
};

// Puts the command's element below the root of a new file and returns the text. A null element is
// reported with EXPECT_NE because the ASSERT macros return without a value and so cannot be used
// in a function that returns a string.
std::string WriteCommand(const CCommandRoot& command, BOOL visibleOnly = FALSE)
{
    CXXMLFile file;
    EXPECT_NE(command.WriteCommandXml(&file, file.GetRoot(), visibleOnly), nullptr);
    std::string text;
    file.WriteText(&text);
    return text;
}

// The start value serves as a marker: GetErrorCode leaves its output alone when the command holds
// no error, so 0xDEADBEEF means "nothing held", while 0 means an error info with code 0 is held.
DWORD HeldCode(const CCommandRoot& command)
{
    DWORD code = 0xDEADBEEF;
    command.GetErrorCode(&code);
    return code;
}
} // namespace

TEST(CommandRoot, FreshCommandIsReset)
{
    CCommandRoot command;
    EXPECT_EQ(command.GetCommandName(), "");
    EXPECT_EQ(command.GetLayerId(), NO_LAYER);
    EXPECT_EQ(command.GetCommandId(), 0u);
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
    // -1 stands for "no time-out set", which is why IsTimeoutSet is false beside it.
    EXPECT_EQ(command.GetTimeout(), -1);
    EXPECT_FALSE(command.IsTimeoutSet());
    EXPECT_TRUE(command.IsJournalEnabled());
    EXPECT_EQ(command.GetHeldErrorInfo(), nullptr);
    EXPECT_NE(command.GetParameterInfo(), nullptr);

    // The class must also be creatable by name at run time. The created object belongs to the
    // caller, hence the unique_ptr.
    const CRuntimeClass* pClass = CRuntimeClass::FromName("CCommandRoot");
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->m_wSchema, 1u);
    std::unique_ptr<CObject> created(pClass->CreateObject());
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CCommandRoot)));
}

TEST(CommandRoot, ResetCommandKeepsTheLayerParameterStack)
{
    CCommandRoot command;
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    const BYTE nodeId = 5;
    set.AddParameter("NodeId", &nodeId, 1, 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    ASSERT_TRUE(command.SetLayerParameterStack(&stack));

    // Every value checked below is first moved away from its default; otherwise the checks would
    // pass even if ResetCommand did nothing.
    command.SetCommandInfo("X", PROTOCOL_STACK_LAYER, 3);
    command.AddParameter(0, "a", ODT_UINT8);
    command.SetTimeout(100);
    command.SetJournalEnabled(FALSE);
    command.SetStatus(FALSE, nullptr);
    command.ResetCommand();

    EXPECT_EQ(command.GetCommandName(), "");
    EXPECT_EQ(command.GetParameterLength(0), 0u);
    EXPECT_EQ(command.GetParameterInfo()->GetNbOfParameters(), 0);
    EXPECT_EQ(command.GetTimeout(), -1);
    EXPECT_TRUE(command.IsJournalEnabled());
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
    // The node id 5 is still found after the reset, so the stack outlives the name, parameters,
    // time-out and status that were cleared.
    BYTE out = 0;
    EXPECT_TRUE(command.GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &out, 1, nullptr));
    EXPECT_EQ(out, 5);
}

// A size mismatch on writing returns FALSE but still copies the bytes that fit, so callers must
// not take FALSE to mean "unchanged". Reading less than the stored size is fine; reading more
// copies what there is and returns FALSE.
TEST(CommandRoot, ParameterSizeRules)
{
    CCommandRoot command;
    ASSERT_TRUE(command.AddParameter(0, "value", ODT_UINT32));
    const BYTE start[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(command.SetParameterData(0, start, 4));

    const BYTE two[2] = {0xA1, 0xA2};
    // Two bytes go into a four-byte value: 11 22 33 44 becomes A1 A2 33 44, with the tail kept.
    EXPECT_FALSE(command.SetParameterData(0, two, 2));
    BYTE out[8] = {};
    ASSERT_TRUE(command.GetParameterData(0, out, 4));
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xA1, 0xA2, 0x33, 0x44}));

    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Of the eight bytes the first four are taken and the rest dropped; the parameter does not
    // grow.
    EXPECT_FALSE(command.SetParameterData(0, eight, 8));
    ASSERT_TRUE(command.GetParameterData(0, out, 4));
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));

    BYTE small[2] = {};
    EXPECT_TRUE(command.GetParameterData(0, small, 2));
    EXPECT_EQ(Bytes(small, small + 2), (Bytes{1, 2}));
    // Clears the bytes left by the earlier read, so that 1 2 3 4 can only come from the failing
    // call below.
    std::memset(out, 0, sizeof out);
    EXPECT_FALSE(command.GetParameterData(0, out, 8));
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));

    // Parameters and return parameters are numbered separately: parameter 0 exists here, yet
    // return parameter 0 does not. An unknown id has length 0.
    EXPECT_FALSE(command.SetParameterData(1, start, 4));
    EXPECT_FALSE(command.GetReturnParameterData(0, out, 4));
    EXPECT_EQ(command.GetParameterLength(1), 0u);
    EXPECT_EQ(command.GetParameterLength(0), 4u);
}

TEST(CommandRoot, SetStatusStampsOnlyAnEmptyCommandName)
{
    struct Case
    {
        const char* what;
        bool withProducer;
        const char* producerCommand;
        // Null means that the held error must have no producer at all, as opposed to a producer
        // with some name.
        const char* expected; // command name in the held producer
    };
    const Case cases[] = {
        {"producer already named", true, "LowerCommand", "LowerCommand"},
        {"producer without command name", true, "", "Upper"},
        {"no producer", false, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCommandRoot command;
        command.SetCommandName("Upper");
        CErrorInfo error;
        const CErrorProducer producer = Producer(PROTOCOL_STACK_LAYER, "ProtocolStack_CANopen",
                                                 c.producerCommand);
        // The error code is the same in each case; only the producer varies, so a difference in
        // the held name comes from the stamping rule.
        error.SetError(k_Error_BadParameter, c.withProducer ? &producer : nullptr);
        EXPECT_TRUE(command.SetStatus(FALSE, &error));
        EXPECT_EQ(command.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(HeldCode(command), k_Error_BadParameter);
        const CErrorProducer* held = command.GetHeldErrorInfo()->GetErrorProducer();
        if (c.expected)
        {
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->GetCommandName(), c.expected);
        }
        else
        {
            EXPECT_EQ(held, nullptr);
        }
        // The caller's record is copied, never stamped.
        if (c.withProducer)
        {
            EXPECT_EQ(error.GetErrorProducer()->GetCommandName(), c.producerCommand);
        }
    }

    // A null error is accepted with either status. A failure reported this way leaves the command
    // failed with no error info held, so code that sees COMMAND_FAILED must still check
    // GetHeldErrorInfo for null.
    CCommandRoot command;
    command.SetStatus(FALSE, nullptr);
    EXPECT_EQ(command.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(command.GetHeldErrorInfo(), nullptr);
    command.SetStatus(TRUE, nullptr);
    EXPECT_EQ(command.GetStatus(), COMMAND_SUCCESSFUL);
    command.ResetStatus();
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
}

TEST(CommandRoot, GetErrorInfoAndCode)
{
    CCommandRoot command;
    CErrorInfo target;
    // The target starts with a stale code to show that GetErrorInfo clears it when the command
    // holds nothing, and still returns TRUE. GetErrorCode behaves differently in that state and
    // leaves its output untouched.
    target.SetErrorCode(k_Error_Internal);
    EXPECT_FALSE(command.GetErrorInfo(nullptr));
    EXPECT_TRUE(command.GetErrorInfo(&target));
    EXPECT_EQ(target.GetErrorCode(), 0u);
    EXPECT_EQ(target.GetError(), nullptr);
    EXPECT_FALSE(command.GetErrorCode(nullptr));
    EXPECT_EQ(HeldCode(command), 0xDEADBEEF);

    CErrorInfo error;
    error.SetErrorCode(k_Error_BadParameter);
    command.SetStatus(FALSE, &error);
    EXPECT_TRUE(command.GetErrorInfo(&target));
    EXPECT_EQ(target.GetErrorCode(), k_Error_BadParameter);
    EXPECT_EQ(HeldCode(command), k_Error_BadParameter);
}

TEST(CommandRoot, ExecuteWithoutGatewayChangesNothing)
{
    CNbOfDeviceErrorsCommand command;
    CRecordingJournalManager journal;
    command.SetJournalManager(&journal);
    // The transaction handle is non-zero on purpose: the empty journal log is then due to the
    // missing gateway and not to a missing transaction. Not even the start hook runs, so the run
    // time stays 0.
    EXPECT_FALSE(command.Execute(nullptr, nullptr, reinterpret_cast<HANDLE>(1)));
    EXPECT_EQ(command.GetStatus(), COMMAND_IDLE);
    EXPECT_EQ(command.GetHeldErrorInfo(), nullptr);
    EXPECT_EQ(HeldCode(command), 0xDEADBEEF);
    EXPECT_TRUE(journal.log.empty());
    EXPECT_EQ(command.GetJournalTime()->GetJournalRunTime(), 0u);
}

TEST(CommandRoot, ExecuteThroughFailingGateway)
{
    CScriptedGateway gateway;
    gateway.succeed = FALSE;
    gateway.errorCode = 0x34000005;
    // The producer has no command name, so SetStatus inside ProcessCommand stamps it with
    // "GetNbOfDeviceErrors". The gateway's own producer stays unnamed, since the command stamps
    // its copy.
    gateway.producer = std::make_unique<CErrorProducer>(
        Producer(PROTOCOL_STACK_LAYER, "GatewayTarloSerialV2ToRS232"));

    CNbOfDeviceErrorsCommand command;
    command.SetGateway(&gateway);
    EXPECT_FALSE(command.Execute(nullptr, nullptr, nullptr));
    EXPECT_EQ(gateway.calls, 1);
    EXPECT_EQ(command.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(HeldCode(command), 0x34000005u);
    const CErrorProducer* held = command.GetHeldErrorInfo()->GetErrorProducer();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetName(), "GatewayTarloSerialV2ToRS232");
    EXPECT_EQ(held->GetKind(), PROTOCOL_STACK_LAYER);
    EXPECT_EQ(held->GetCommandName(), "GetNbOfDeviceErrors");
    EXPECT_FALSE(command.IsGatewayLocked());

    // An error that a lower command already named keeps that name on its way up.
    gateway.producer->SetCommandName("Tarlo Serial V2 Protocol");
    command.Execute(nullptr, nullptr, nullptr);
    EXPECT_EQ(command.GetHeldErrorInfo()->GetErrorProducer()->GetCommandName(),
              "Tarlo Serial V2 Protocol");

    // The same command runs again after two failures, so this also checks that a success replaces
    // the held error: the code drops from 0x34000005 to 0.
    gateway.succeed = TRUE;
    EXPECT_TRUE(command.Execute(nullptr, nullptr, nullptr));
    EXPECT_EQ(command.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(HeldCode(command), 0u);
    BYTE answer = 0;
    EXPECT_TRUE(command.GetReturnParameterData(0, &answer, 1));
    EXPECT_EQ(answer, 7);
}

// Start and stop are called whenever a gateway runs the command. The add hook needs three things
// besides: a layer that has one, a non-zero transaction handle and an enabled journal. The last
// three cases each take away one of them.
TEST(CommandRoot, ExecuteCallsJournalHooks)
{
    struct Case
    {
        LayerId layer;
        // Kept as an integer and cast to HANDLE at the call; 0 becomes the null handle, which
        // stands for "no transaction".
        uintptr_t transaction;
        BOOL journalEnabled;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {VIRTUAL_COMMAND_SET_LAYER, 3, TRUE, {"start", "stop", "add VCS"}},
        {DEVICE_COMMAND_SET_LAYER, 3, TRUE, {"start", "stop", "add DCS"}},
        {PROTOCOL_STACK_LAYER, 3, TRUE, {"start", "stop", "add PS"}},
        {INTERFACE_LAYER, 3, TRUE, {"start", "stop", "add I"}},
        {NO_LAYER, 3, TRUE, {"start", "stop"}},
        {VIRTUAL_COMMAND_SET_LAYER, 0, TRUE, {"start", "stop"}},
        {VIRTUAL_COMMAND_SET_LAYER, 3, FALSE, {"start", "stop"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        SCOPED_TRACE(c.transaction);
        CScriptedGateway gateway;
        CRecordingJournalManager journal;
        CCommandRoot command;
        command.SetCommandInfo("Cmd", c.layer, 1);
        command.SetJournalEnabled(c.journalEnabled);
        command.SetGateway(&gateway);
        command.SetJournalManager(&journal);
        // The add hook comes after stop, so the journal time already holds the duration when the
        // command is added.
        EXPECT_TRUE(command.Execute(nullptr, nullptr, reinterpret_cast<HANDLE>(c.transaction)));
        EXPECT_EQ(journal.log, c.log);
        EXPECT_EQ(command.GetJournalTime()->GetJournalRunTime(), 1234u);
        EXPECT_EQ(command.GetJournalTime()->GetCommandDuration(), 56u);
    }

    // The base class can be used as it is, but its hooks report FALSE and BeginTransaction gives
    // null. The loop runs over plain layer numbers so that values with and without a hook of their
    // own are covered.
    CJournalManagerBase base;
    CCommandRoot command;
    for (LayerId layer : {0, 1, 2, 3, 4, 5})
        EXPECT_FALSE(base.AddCommand(layer, reinterpret_cast<HANDLE>(1), &command));
    EXPECT_FALSE(base.StartCommandTime(command.GetJournalTime()));
    EXPECT_EQ(base.BeginTransaction(nullptr, reinterpret_cast<HANDLE>(1)), nullptr);
}

TEST(CommandRoot, ExecuteRecordsAHeldGatewayLock)
{
    CScriptedGateway gateway;
    gateway.keepLock = TRUE;
    CCommandRoot command;
    command.SetGateway(&gateway);
    command.Execute(nullptr, nullptr, nullptr);
    EXPECT_TRUE(command.IsGatewayLocked());

    // A copy never claims the lock.
    CCommandRoot copy(command);
    EXPECT_FALSE(copy.IsGatewayLocked());

    // The flag is a record made by Execute, so the test releases the gateway and then executes
    // again before it expects FALSE.
    gateway.Unlock();
    gateway.keepLock = FALSE;
    command.Execute(nullptr, nullptr, nullptr);
    EXPECT_FALSE(command.IsGatewayLocked());
}

TEST(CommandRoot, CloneIsAPlainCommandRootWithEverything)
{
    // Adds a further level of derivation, so the type check below shows that Clone drops the
    // derived type however deep it is.
    class CDerived : public CNbOfDeviceErrorsCommand
    {
    };
    CDerived command;
    command.SetTimeout(250);
    const BYTE n = 3;
    command.SetReturnParameterData(0, &n, 1);
    CErrorInfo error;
    const CErrorProducer producer = Producer(VIRTUAL_COMMAND_SET_LAYER, "DRIVE 2");
    error.SetError(k_Error_Internal, &producer);
    command.SetStatus(FALSE, &error);

    // The caller owns the clone. Code that needs derived behaviour cannot get it from a clone,
    // which carries the data only.
    std::unique_ptr<CCommandRoot> clone(command.Clone());
    // typeid gives the dynamic type for a reference to a polymorphic object; applied to the
    // pointer it would give just the pointer's type.
    const CCommandRoot& cloned = *clone;
    EXPECT_TRUE(typeid(cloned) == typeid(CCommandRoot));
    EXPECT_EQ(clone->GetCommandName(), "GetNbOfDeviceErrors");
    EXPECT_EQ(clone->GetLayerId(), VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_EQ(clone->GetCommandId(), 0x12u);
    EXPECT_EQ(clone->GetTimeout(), 250);
    EXPECT_EQ(clone->GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(HeldCode(*clone), k_Error_Internal);
    BYTE out = 0;
    EXPECT_TRUE(clone->GetReturnParameterData(0, &out, 1));
    EXPECT_EQ(out, 3);

    // Independent copies: changing the original leaves the clone alone.
    command.ResetCommand();
    EXPECT_EQ(clone->GetReturnParameterLength(0), 1u);
    EXPECT_EQ(clone->GetHeldErrorInfo()->GetErrorProducer()->GetName(), "DRIVE 2");
}

TEST(CommandRoot, LayerParameters)
{
    CCommandRoot command;
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    const BYTE nodeId = 9;
    set.AddParameter("NodeId", &nodeId, 1, 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);
    ASSERT_TRUE(command.SetLayerParameterStack(&stack));

    BYTE out = 0;
    CErrorInfo error;
    EXPECT_TRUE(command.GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &out, 1, &error));
    EXPECT_EQ(out, 9);
    EXPECT_EQ(error.GetErrorCode(), 0u);

    // The stored value is one byte, so a request for two is refused, unlike a short read of a
    // command parameter. The error comes back with a code but without a producer.
    WORD wide = 0;
    EXPECT_FALSE(command.GetLayerParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &wide, 2, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    EXPECT_EQ(error.GetErrorProducer(), nullptr);
    // Clears the code from the previous failure, as the next call is expected to yield the same
    // one and would otherwise prove nothing.
    error.Reset();
    EXPECT_FALSE(command.GetLayerParameter(PROTOCOL_STACK_LAYER, "NodeId", &out, 1, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_BadParameter);
    // The error argument is optional; the result alone tells of the failure.
    EXPECT_FALSE(command.GetLayerParameter(PROTOCOL_STACK_LAYER, "NodeId", &out, 1, nullptr));

    CLayerParameterStack copy;
    EXPECT_TRUE(command.GetLayerParameterStack(&copy));
    EXPECT_TRUE(copy.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &out, 1));
}

// ---------------------------------------------------------------------------------------------
// "Command" element

TEST(CommandXml, WritesTheCommandElement)
{
    CNbOfDeviceErrorsCommand command;
    // Attributes come out in alphabetical order and the id in decimal, 0x12 as 18. ErrorCode is
    // written as 0 even though no error is held, and a return parameter that was not set yet shows
    // as 0x00.
    EXPECT_EQ(WriteCommand(command),
              "<Command CommandDuration=\"00.000.000\" CommandId=\"18\" ErrorCode=\"0\" "
              "JournalRunTime=\"00:00:00.000\" Layer=\"Application Layer\" "
              "Name=\"GetNbOfDeviceErrors\" Status=\"Idle\">\n"
              " <ParameterInfo>\n"
              "  <ReturnParameter Id=\"0\" Name=\"nbOfDeviceError\" Type=\"UInt8\" "
              "Value=\"0x00\"/></ParameterInfo></Command>");

    CXXMLFile file;
    ASSERT_TRUE(file.Parse(WriteCommand(command)));
    CCommandRoot read;
    // The file's root is a container that is not part of the text, so the Command element is its
    // first child.
    ASSERT_TRUE(read.ReadCommandXml(&file, file.GetRoot()->m_children.front().get()));
    EXPECT_EQ(read.GetCommandName(), "GetNbOfDeviceErrors");
    EXPECT_EQ(read.GetLayerId(), VIRTUAL_COMMAND_SET_LAYER);
    EXPECT_EQ(read.GetCommandId(), 0x12u);
    EXPECT_EQ(read.GetStatus(), COMMAND_IDLE);
    ASSERT_NE(read.GetParameterInfo()->FindReturnParameter(0), nullptr);
    EXPECT_EQ(read.GetParameterInfo()->FindReturnParameter(0)->GetName(), "nbOfDeviceError");
    EXPECT_EQ(read.GetReturnParameterLength(0), 1u);
}

TEST(CommandXml, WritesStatusErrorAndJournalTimes)
{
    CCommandRoot command;
    // Covers the extremes: an empty name, no layer and the largest 32-bit id. With no parameters
    // defined, the element is written without a ParameterInfo child.
    command.SetCommandInfo("", NO_LAYER, 0xFFFFFFFF);
    CErrorInfo error;
    error.SetErrorCode(0x34000005);
    command.SetStatus(FALSE, &error);
    // Times are in microseconds. 3723004567 is 1 h 2 min 3 s and 4.567 ms, shown rounded to
    // milliseconds as 01:02:03.005. The duration 1234567 keeps full precision as seconds,
    // milliseconds and microseconds: 01.234.567.
    command.GetJournalTime()->SetJournalRunTime(3723004567u);
    command.GetJournalTime()->SetCommandDuration(1234567);
    EXPECT_EQ(WriteCommand(command),
              "<Command CommandDuration=\"01.234.567\" CommandId=\"4294967295\" "
              "ErrorCode=\"872415237\" JournalRunTime=\"01:02:03.005\" Layer=\"NoLayer\" Name=\"\" "
              "Status=\"Failed\"/>");

    CXXMLFile file;
    EXPECT_EQ(command.WriteCommandXml(nullptr, file.GetRoot(), FALSE), nullptr);
    EXPECT_EQ(command.WriteCommandXml(&file, nullptr, FALSE), nullptr);
}

TEST(CommandXml, ReadCommandXmlString)
{
    // The command sits two levels down behind an unrelated element, and a second one follows. The
    // first Command found is the one that is read.
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<CommandInfo><CommandSet><Other/>\n"
        " <Command Name=\"SetObject\" Layer=\"Device Layer\" CommandId=\"131089\" Status=\"Successful\" "
        "ErrorCode=\"0\" JournalRunTime=\"00:00:01.500\" CommandDuration=\"00.002.003\">"
        "<ParameterInfo>"
        "<Parameter Id=\"0\" Name=\"index\" Type=\"UInt16\" Value=\"0x6040\"/>"
        "<Parameter Id=\"1\" Name=\"data\" Type=\"Void\" Value=\"0x0F 0x00\" Visible=\"False\"/>"
        "<ReturnParameter Id=\"0\" Name=\"written\" Type=\"UInt32\" Value=\"2\"/>"
        "</ParameterInfo></Command>"
        "<Command Name=\"Second\" Layer=\"Device Layer\" CommandId=\"1\"><x/></Command>"
        "</CommandSet></CommandInfo>";
    CCommandRoot command;
    ASSERT_TRUE(command.ReadCommandXmlString(text));
    EXPECT_EQ(command.GetCommandName(), "SetObject");
    EXPECT_EQ(command.GetLayerId(), DEVICE_COMMAND_SET_LAYER);
    // 131089 in the text is 0x20011. The times convert back to microseconds: 00:00:01.500 gives
    // 1500000 and 00.002.003 gives 2003.
    EXPECT_EQ(command.GetCommandId(), 0x20011u);
    EXPECT_EQ(command.GetStatus(), COMMAND_SUCCESSFUL);
    EXPECT_EQ(HeldCode(command), 0u);
    EXPECT_EQ(command.GetJournalTime()->GetJournalRunTime(), 1500000u);
    EXPECT_EQ(command.GetJournalTime()->GetCommandDuration(), 2003u);
    WORD index = 0;
    EXPECT_TRUE(command.GetParameterData(0, &index, 2));
    EXPECT_EQ(index, 0x6040);
    BYTE data[2] = {};
    // The parameter marked Visible="False" is read like the others, and its bytes keep the order
    // of the text.
    EXPECT_TRUE(command.GetParameterData(1, data, 2));
    EXPECT_EQ(Bytes(data, data + 2), (Bytes{0x0F, 0x00}));
    DWORD written = 0;
    EXPECT_TRUE(command.GetReturnParameterData(0, &written, 4));
    EXPECT_EQ(written, 2u);

    // Text that is not well-formed and text without a Command element are both refused.
    EXPECT_FALSE(command.ReadCommandXmlString("<a><b></a>"));
    EXPECT_FALSE(command.ReadCommandXmlString("<CommandInfo><Other/></CommandInfo>"));
    EXPECT_FALSE(command.ReadCommandXmlString(""));
}

TEST(CommandXml, ANameWithLineBreaksReadsBackAsWritten)
{
    // XML normalises raw line breaks in attribute values, so a name with CR or LF comes back
    // unchanged only if it is written in escaped form.
    for (const char* name : {"a\r\nb", "a\rb", "end\r", "a\nb"})
    {
        SCOPED_TRACE(name);
        CCommandRoot command;
        command.SetCommandInfo(name, DEVICE_COMMAND_SET_LAYER, 7);
        // The parameter is needed: without one the element would have no child element, and
        // reading such a Command returns FALSE.
        command.AddParameter(0, "value", ODT_UINT8);
        CCommandRoot read;
        ASSERT_TRUE(read.ReadCommandXmlString(WriteCommand(command)));
        EXPECT_EQ(read.GetCommandName(), name);
    }
}

// Reading is not all or nothing: fields taken before a failure stay in the command, and some bad
// values do not make the read fail. The expected layer, status and code therefore describe the
// state left behind, whatever the result.
TEST(CommandXml, ReadRules)
{
    struct Case
    {
        const char* what;
        const char* text;
        BOOL result;
        LayerId layer;
        CommandStatus status;
        DWORD code;
        int parameters;
    };
    // The leftovers show the order of reading. A missing name stops before the layer; a bad id,
    // here 2^32, stops after it; a missing child element is noticed after status and error, so the
    // code is already 0. An absent ErrorCode counts as 0, whereas "x" leaves status and error as
    // they were but still returns TRUE.
    const Case cases[] = {
        {"NoLayer does not read back",
         "<Command Name=\"n\" Layer=\"NoLayer\" CommandId=\"1\"><ParameterInfo/></Command>", FALSE,
         NO_LAYER, COMMAND_IDLE, 0xDEADBEEF, 1},
        {"no child element",
         "<Command Name=\"n\" Layer=\"Protocol Layer\" CommandId=\"1\">text</Command>", FALSE,
         PROTOCOL_STACK_LAYER, COMMAND_IDLE, 0, 1},
        {"first child element is something else",
         "<Command Name=\"n\" Layer=\"Interface Layer\" CommandId=\"\" Status=\"Failed\" "
         "ErrorCode=\"5\"><!-- c --><Other/><ParameterInfo/></Command>",
         TRUE, INTERFACE_LAYER, COMMAND_FAILED, 5, 1},
        {"error code that does not convert keeps status and error",
         "<Command Name=\"n\" Layer=\"Interface Layer\" CommandId=\"1\" Status=\"Failed\" "
         "ErrorCode=\"x\"><Other/></Command>",
         TRUE, INTERFACE_LAYER, COMMAND_IDLE, 0xDEADBEEF, 1},
        {"unknown status text reads as Idle",
         "<Command Name=\"n\" Layer=\"Interface Layer\" CommandId=\"1\" Status=\"Busy\" "
         "ErrorCode=\"7\"><Other/></Command>",
         TRUE, INTERFACE_LAYER, COMMAND_IDLE, 7, 1},
        {"command id out of range",
         "<Command Name=\"n\" Layer=\"Interface Layer\" CommandId=\"4294967296\"><Other/></Command>",
         FALSE, INTERFACE_LAYER, COMMAND_IDLE, 0xDEADBEEF, 1},
        {"missing name", "<Command Layer=\"Interface Layer\" CommandId=\"1\"><Other/></Command>",
         FALSE, NO_LAYER, COMMAND_IDLE, 0xDEADBEEF, 1},
        {"parameters are appended to the defined ones",
         "<Command Name=\"n\" Layer=\"Interface Layer\" CommandId=\"1\"><ParameterInfo>"
         "<Parameter Id=\"0\" Name=\"b\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo></Command>",
         TRUE, INTERFACE_LAYER, COMMAND_IDLE, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CXXMLFile file;
        ASSERT_TRUE(file.Parse(c.text));
        CCommandRoot command;
        // Defined before the read with the same id 0 that the last case uses. There the count
        // rises to 2, and FindParameter still returns the earlier "a".
        command.AddParameter(0, "a", ODT_UINT8);
        EXPECT_EQ(command.ReadCommandXml(&file, file.GetRoot()->m_children.front().get()), c.result);
        EXPECT_EQ(command.GetLayerId(), c.layer);
        EXPECT_EQ(command.GetStatus(), c.status);
        EXPECT_EQ(HeldCode(command), c.code);
        EXPECT_EQ(command.GetParameterInfo()->GetNbOfParameters(), c.parameters);
        EXPECT_EQ(command.GetParameterInfo()->FindParameter(0)->GetName(), "a");
    }
}

// ---------------------------------------------------------------------------------------------
// Archive

TEST(CommandArchive, Layout)
{
    CCommandRoot command;
    // The values are chosen to make the byte order visible: numbers are stored low byte first, so
    // the time-out 500, which is 0x1F4, becomes F4 01 00 00. Flags take four bytes too.
    command.SetCommandInfo("Ab", PROTOCOL_STACK_LAYER, 0x30001);
    command.SetTimeout(500);
    command.SetJournalEnabled(FALSE);
    command.AddReturnParameter(0, "r", ODT_UINT8);
    command.GetJournalTime()->SetStartTime(0x01020304);
    CArchive ar;
    command.Serialize(ar);
    const Bytes expected = {
        1, 0, 0, 0,                   // version
        2, 'A', 'b',                  // name
        2, 0, 0, 0,                   // layer
        0x01, 0x00, 0x03, 0x00,       // command id
        0xF4, 0x01, 0, 0,             // time-out
        0, 0, 0, 0,                   // status
        0, 0, 0, 0,                   // gateway locked
        0, 0, 0, 0,                   // no error info
        1, 0, 0, 0,                   // parameter info follows
        0, 0, 0, 0,                   // no parameters
        1, 0, 0, 0,                   // one return parameter
        1, 'r', 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0,
        0, 0, 0, 0,                   // journal disabled
        1, 0, 0, 0,                   // journal time follows
        4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(ar.GetBuffer(), expected);
}

TEST(CommandArchive, RoundTripAndVersion)
{
    CNbOfDeviceErrorsCommand command;
    CErrorInfo error;
    // The producer is left unnamed, so the name expected after loading is the one SetStatus
    // stamped before the command was stored.
    const CErrorProducer producer = Producer(DEVICE_COMMAND_SET_LAYER, "Device_Zuna2");
    error.SetError(k_Error_BadParameter, &producer);
    command.SetStatus(FALSE, &error);
    command.SetTimeout(42);
    command.GetJournalTime()->SetCommandDuration(99);
    CArchive ar;
    command.Serialize(ar);

    CCommandRoot back;
    CArchive in(ar.GetBuffer());
    back.Serialize(in);
    ASSERT_FALSE(in.Failed());
    // Nothing may be left over: loading has to consume exactly as many bytes as storing wrote.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.GetCommandName(), "GetNbOfDeviceErrors");
    EXPECT_EQ(back.GetCommandId(), 0x12u);
    EXPECT_EQ(back.GetTimeout(), 42);
    EXPECT_EQ(back.GetStatus(), COMMAND_FAILED);
    EXPECT_EQ(HeldCode(back), k_Error_BadParameter);
    EXPECT_EQ(back.GetHeldErrorInfo()->GetErrorProducer()->GetCommandName(), "GetNbOfDeviceErrors");
    EXPECT_EQ(back.GetReturnParameterLength(0), 1u);
    EXPECT_EQ(back.GetJournalTime()->GetCommandDuration(), 99u);

    // The version is the first number, low byte first, so changing byte 0 turns version 1 into 2
    // while the rest stays valid.
    Bytes version2 = ar.GetBuffer();
    version2[0] = 2;
    CCommandRoot other;
    // Content is put in beforehand because an unknown version must leave a reset command, not the
    // old one. The archive itself does not count as failed, so Failed alone does not tell the
    // caller that nothing was loaded.
    other.SetCommandName("before");
    other.AddParameter(0, "p", ODT_UINT8);
    CArchive in2(version2);
    other.Serialize(in2);
    EXPECT_FALSE(in2.Failed());
    EXPECT_EQ(other.GetCommandName(), "");
    EXPECT_EQ(other.GetParameterInfo()->GetNbOfParameters(), 0);
    EXPECT_EQ(other.GetHeldErrorInfo(), nullptr);
}

TEST(CommandArchive, TruncatedArchivesLeaveAResetCommand)
{
    CNbOfDeviceErrorsCommand command;
    CErrorInfo error;
    const CErrorProducer producer = Producer(INTERFACE_LAYER, "Port_USB");
    error.SetError(k_Error_Internal, &producer);
    command.SetStatus(FALSE, &error);
    // The error, its producer and the octet string add nested and variable-length data, so that
    // cuts fall inside those as well as between fields.
    command.AddParameter(0, "data", ODT_OCTET_STRING);
    command.SetParameterData(0, "payload", 7);
    CArchive ar;
    command.Serialize(ar);
    const Bytes& bytes = ar.GetBuffer();
    // Starts at 4, where the version number is complete, and stops one byte short of the whole
    // archive, which would load without failure.
    for (size_t n = 4; n < bytes.size(); ++n)
    {
        SCOPED_TRACE(n);
        CCommandRoot back;
        CArchive cut(bytes.data(), n);
        back.Serialize(cut);
        // Each cut must both mark the archive as failed and leave no half-loaded fields, even when
        // the name or the error had been read before the data ran out.
        EXPECT_TRUE(cut.Failed());
        EXPECT_EQ(back.GetCommandName(), "");
        EXPECT_EQ(back.GetStatus(), COMMAND_IDLE);
        EXPECT_EQ(back.GetHeldErrorInfo(), nullptr);
        EXPECT_EQ(back.GetParameterInfo()->GetNbOfReturnParameters(), 0);
    }
}

}  // namespace
}  // namespace CommandRootTestLocal
