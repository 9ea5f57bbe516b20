// The state machine, inputs and outputs, position compare and marker of "DRIVE 2" on the
// simulated ZUNA2, over "CANopen" and "TARLO SERIAL V2": the controlwords and state waits of
// enable, disable and quick stop, the state queries, the functionality words changed bit by bit,
// the release of a functionality that the drive refuses value by value, and the compare word.

#include <gtest/gtest.h>

#include "commands/Command_VCS_Drive2.h"
#include "core/ErrorCodes.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"
#include "Drive2OnZuna2Accesses.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace Drive2OnZuna2StateAndIoTestLocal
{
using namespace zuna2test;
using zsim::Cia402State;

namespace
{
constexpr WORD k_Controlword = 0x6040;
constexpr WORD k_Statusword = 0x6041;

class Drive2OnZuna2StateAndIoTest : public Drive2OnZuna2AccessTest
{
};

Accesses Controlwords(std::initializer_list<WORD> values)
{
    Accesses writes;
    for (WORD value : values)
        writes.push_back(W(k_Controlword, 0, value));
    return writes;
}
} // namespace

// ---- Enable, disable, quick stop, fault reset -----------------------------------------------

TEST_P(Drive2OnZuna2StateAndIoTest, EnableTakesEachStateTheRestOfTheWay)
{
    struct Case
    {
        Cia402State from;
        std::initializer_list<WORD> controlwords;
        bool succeeds;
        DWORD code;
    };
    const Case cases[] = {
        {Cia402State::OperationEnabled, {}, true, 0},
        {Cia402State::SwitchOnDisabled, {0x0006, 0x000F, 0x010F}, true, 0},
        {Cia402State::ReadyToSwitchOn, {0x000F, 0x010F}, true, 0},
        {Cia402State::SwitchedOn, {0x010F}, true, 0},
        {Cia402State::QuickStopActive, {0x010F}, true, 0},
        // No way from these: nothing written, and a code that says why.
        {Cia402State::Fault, {}, false, k_Error_DeviceLayer_InFault},
        {Cia402State::FaultReactionActive, {}, false, k_Error_DeviceLayer_InFault},
        {Cia402State::NotReadyToSwitchOn, {}, false, k_Error_SdoWrongDeviceState},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.from));
        world->Drive().SetState(c.from);
        CCommand_VCS_Drive2 enable(0x200177);
        EXPECT_EQ(RunFresh(enable), c.succeeds ? TRUE : FALSE);
        EXPECT_EQ(enable.GetStatus(), c.succeeds ? COMMAND_SUCCESSFUL : COMMAND_FAILED);
        EXPECT_EQ(ErrorOf(enable), c.code) << std::hex << ErrorOf(enable);
        EXPECT_EQ(Writes(), Controlwords(c.controlwords));
        if (c.succeeds)
        {
            EXPECT_EQ(world->Drive().State(), Cia402State::OperationEnabled);
        }
    }

    // Each controlword is followed by the wait for its state, which polls until the drive shows
    // it.
    world->Drive().SetState(Cia402State::SwitchOnDisabled);
    world->Drive().SetTransitionLag(3);
    CCommand_VCS_Drive2 enable(0x200177);
    ASSERT_TRUE(RunFresh(enable)) << std::hex << ErrorOf(enable);
    const SAccess status = R(k_Statusword, 0);
    EXPECT_EQ(Journaled(), (Accesses{status, W(k_Controlword, 0, 0x0006), status, status,
                                     status, W(k_Controlword, 0, 0x000F), status, status,
                                     status, W(k_Controlword, 0, 0x010F), status}));
}

TEST_P(Drive2OnZuna2StateAndIoTest, FaultResetClearsTheErrorHistoryBeforeTheDriveIsEnabled)
{
    world->Drive().InjectFault();
    CCommand_VCS_Drive2 clear(0x200170);
    ASSERT_TRUE(RunFresh(clear)) << std::hex << ErrorOf(clear);
    // The state first: a drive in fault takes the reset.
    EXPECT_EQ(Journaled(), (Accesses{R(k_Statusword, 0), W(k_Controlword, 0, 0x0080), W(0x1003, 0, 0)}));
    EXPECT_EQ(Held(0x1003, 0), 0u);

    CCommand_VCS_Drive2 enable(0x200177);
    ASSERT_TRUE(RunFresh(enable)) << std::hex << ErrorOf(enable);
    EXPECT_EQ(Writes(), Controlwords({0x0006, 0x000F, 0x010F}));
    EXPECT_EQ(world->Drive().State(), Cia402State::OperationEnabled);

    // The second write is not made when the fault reset is refused.
    world->Objects().FailNext(k_Controlword, 0, zsim::SdoAbort::kDeviceState);
    CCommand_VCS_Drive2 refused(0x200170);
    EXPECT_FALSE(RunFresh(refused));
    EXPECT_EQ(ErrorOf(refused), zsim::SdoAbort::kDeviceState);
    EXPECT_EQ(Writes(), (Accesses{W(k_Controlword, 0, 0x0080, zsim::SdoAbort::kDeviceState)}));
}

// A drive in fault reaction active takes no fault reset: the reset waits for the fault, as long
// as the state waits last (5 s), and a fault reaction that outlasts them fails it with its own
// code, with nothing written and the error history as it was. Every reading of the clock is a
// second later.
TEST_P(Drive2OnZuna2StateAndIoTest, AFaultResetWaitsOutTheFaultReaction)
{
    world->Drive().InjectFault(0x8611);
    world->Drive().SetState(Cia402State::FaultReactionActive);
    world->Objects().ClearJournal();
    CGatewayClock clock(1000);
    CCommand_VCS_Drive2 clear(0x200170);
    EXPECT_FALSE(RunFresh(clear));
    EXPECT_EQ(ErrorOf(clear), k_Error_DeviceLayer_FaultReactionUnderWay) << std::hex << ErrorOf(clear);
    EXPECT_TRUE(Writes().empty());
    const size_t reads = EntriesOf(world->DriveJournal(), Kind::Read, k_Statusword).size();
    EXPECT_GE(reads, 5u) << "read on for the 5 s";
    EXPECT_EQ(Held(0x1003, 0), 1u) << "the history kept";
    EXPECT_EQ(world->Drive().State(), Cia402State::FaultReactionActive);
}

TEST_P(Drive2OnZuna2StateAndIoTest, DisableAndQuickStopWriteOnlyFromTheirStates)
{
    struct Case
    {
        DWORD id;
        Cia402State from;
        std::initializer_list<WORD> controlwords;
        bool succeeds;
        Cia402State to;
    };
    const Case cases[] = {
        {0x200176, Cia402State::OperationEnabled, {0x0000}, true, Cia402State::SwitchOnDisabled},
        {0x200176, Cia402State::QuickStopActive, {0x0000}, true, Cia402State::SwitchOnDisabled},
        {0x200176, Cia402State::Fault, {}, true, Cia402State::Fault},
        {0x200176, Cia402State::SwitchOnDisabled, {}, true, Cia402State::SwitchOnDisabled},
        {0x200176, Cia402State::FaultReactionActive, {}, false, Cia402State::FaultReactionActive},
        {0x200179, Cia402State::OperationEnabled, {0x0002}, true, Cia402State::QuickStopActive},
        {0x200179, Cia402State::SwitchedOn, {}, true, Cia402State::SwitchedOn},
        {0x200179, Cia402State::QuickStopActive, {}, true, Cia402State::QuickStopActive},
        {0x200179, Cia402State::SwitchOnDisabled, {}, true, Cia402State::SwitchOnDisabled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id << " from " << int(c.from));
        world->Drive().SetState(c.from);
        CCommand_VCS_Drive2 command(c.id);
        EXPECT_EQ(RunFresh(command), c.succeeds ? TRUE : FALSE);
        EXPECT_EQ(ErrorOf(command), 0u);
        EXPECT_EQ(Writes(), Controlwords(c.controlwords));
        EXPECT_EQ(world->Drive().State(), c.to);
    }

    // The quick stop does not wait for its state.
    world->Drive().SetState(Cia402State::OperationEnabled);
    CCommand_VCS_Drive2 quickStop(0x200179);
    ASSERT_TRUE(RunFresh(quickStop));
    EXPECT_EQ(Journaled(), (Accesses{R(k_Statusword, 0), W(k_Controlword, 0, 0x0002)}));
}

TEST_P(Drive2OnZuna2StateAndIoTest, AStateWaitEndsWithItsReadsErrorOrItsTimeout)
{
    // The second statusword read, the wait's first, fails.
    int reads = 0;
    ASSERT_TRUE(world->Objects().OnRead(
        k_Statusword, 0, [&](const zsim::OdEntry&, std::vector<uint8_t>& value) -> uint32_t {
            if (++reads == 2)
                return zsim::SdoAbort::kGeneral;
            const WORD statusword = zsim::StatuswordOf(world->Drive().State());
            value = {static_cast<uint8_t>(statusword), static_cast<uint8_t>(statusword >> 8)};
            return 0;
        }));
    CCommand_VCS_Drive2 enable(0x200177);
    EXPECT_FALSE(RunFresh(enable));
    EXPECT_EQ(ErrorOf(enable), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(Journaled(), (Accesses{R(k_Statusword, 0), W(k_Controlword, 0, 0x0006),
                                     R(k_Statusword, 0, zsim::SdoAbort::kGeneral)}));

    // A drive that does not follow: the wait gives up after its limit of 5 s, the controlword
    // written stays.
    CGatewayClock clock(100);
    reads = 100;
    world->Drive().SetState(Cia402State::SwitchOnDisabled);
    world->Drive().SetStuck(true);
    CCommand_VCS_Drive2 stuck(0x200177);
    EXPECT_FALSE(RunFresh(stuck));
    EXPECT_EQ(ErrorOf(stuck), k_Error_TimeoutExecutingCommand);
    EXPECT_EQ(Writes(), Controlwords({0x0006}));
    const size_t polls = EntriesOf(world->DriveJournal(), Kind::Read, k_Statusword).size() - 1;
    EXPECT_GE(polls, 25u);
    EXPECT_LE(polls, 51u);
}

TEST_P(Drive2OnZuna2StateAndIoTest, StateQueriesReadTheStateOnce)
{
    struct Case
    {
        Cia402State state;
        BOOL disabled, enabled, inFault, quickStopped;
    };
    const Case cases[] = {
        {Cia402State::NotReadyToSwitchOn, 0, 0, 0, 0}, {Cia402State::SwitchOnDisabled, 1, 0, 0, 0},
        {Cia402State::ReadyToSwitchOn, 0, 0, 0, 0},    {Cia402State::SwitchedOn, 0, 0, 0, 0},
        {Cia402State::OperationEnabled, 0, 1, 0, 0},   {Cia402State::QuickStopActive, 0, 0, 0, 1},
        {Cia402State::FaultReactionActive, 0, 0, 0, 0}, {Cia402State::Fault, 0, 0, 1, 0},
    };
    const DWORD ids[] = {0x200171, 0x200172, 0x200173, 0x200175};
    for (const Case& c : cases)
    {
        world->Drive().SetState(c.state);
        const BOOL expected[] = {c.disabled, c.enabled, c.inFault, c.quickStopped};
        for (size_t i = 0; i < std::size(ids); ++i)
        {
            SCOPED_TRACE(::testing::Message() << std::hex << ids[i] << " in " << int(c.state));
            CCommand_VCS_Drive2 query(ids[i]);
            ASSERT_TRUE(RunFresh(query)) << std::hex << ErrorOf(query);
            EXPECT_EQ(Returned<BOOL>(query, 0), expected[i]);
            EXPECT_EQ(Journaled(), (Accesses{R(k_Statusword, 0)}));
        }
    }

    // A state that cannot be read is no state: FALSE, with the read's error.
    world->Drive().SetState(Cia402State::OperationEnabled);
    world->Objects().FailNext(k_Statusword, 0, zsim::SdoAbort::kGeneral);
    CCommand_VCS_Drive2 enabled(0x200172);
    EXPECT_FALSE(RunFresh(enabled));
    EXPECT_EQ(ErrorOf(enabled), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(enabled.GetReturnParameterLength(0), 4u);
    EXPECT_EQ(Returned<BOOL>(enabled, 0), FALSE);
}

TEST_P(Drive2OnZuna2StateAndIoTest, OperationModeIsOneSignedByte)
{
    CCommand_VCS_Drive2 set(0x200178);
    Set<INT8>(set, 0, -6);
    ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(Journaled(), (Accesses{W(0x6060, 0, 0xFA)}));

    CCommand_VCS_Drive2 get(0x200174);
    ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
    EXPECT_EQ(Journaled(), (Accesses{R(0x6061, 0)}));
    EXPECT_EQ(Returned<INT8>(get, 0), -6);

    Preset(0x6061, 0, 0xFF);
    ASSERT_TRUE(world->Run(get));
    EXPECT_EQ(Returned<INT8>(get, 0), -1);
}

// ---- Inputs, outputs and their functionalities ----------------------------------------------

TEST_P(Drive2OnZuna2StateAndIoTest, ConfigurationsChangeOnlyTheFunctionalitysBit)
{
    struct Case
    {
        DWORD id;
        WORD configuration;
        std::vector<BYTE> words; // subindices of the functionality words, in update order
        WORD wordsIndex;
    };
    const Case cases[] = {
        {0x200070, 0x2070, {0x02, 0x03, 0x04}, 0x2071},
        {0x200071, 0x2079, {0x01, 0x02, 0x03}, 0x2078},
        {0x200072, 0x207B, {0x00}, 0x207D},
    };
    // The booleans true, false, true: bit 3 set, cleared, set; every other bit stays.
    const WORD before[] = {0x0101, 0x010F, 0x0101};
    const WORD after[] = {0x0109, 0x0107, 0x0109};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        for (size_t i = 0; i < c.words.size(); ++i)
            Preset(c.wordsIndex, c.words[i], before[i]);
        CCommand_VCS_Drive2 configure(c.id);
        Set<WORD>(configure, 0, 0x0102); // the subindex is the low byte
        Set<WORD>(configure, 1, 3);
        for (size_t i = 0; i < c.words.size(); ++i)
            Set<BOOL>(configure, static_cast<int>(2 + i), i == 1 ? FALSE : 7);
        ASSERT_TRUE(RunFresh(configure)) << std::hex << ErrorOf(configure);
        Accesses expected{W(c.configuration, 0x02, 3)};
        for (size_t i = 0; i < c.words.size(); ++i)
        {
            expected.push_back(R(c.wordsIndex, c.words[i]));
            expected.push_back(W(c.wordsIndex, c.words[i], after[i]));
        }
        EXPECT_EQ(Journaled(), expected);

        // Functionality 16 has no bit: the words go back as they are.
        Set<WORD>(configure, 1, 16);
        ASSERT_TRUE(RunFresh(configure));
        const Accesses writes = Writes();
        ASSERT_EQ(writes.size(), 1 + c.words.size());
        EXPECT_EQ(writes[0], W(c.configuration, 0x02, 16));
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(writes[1 + i], W(c.wordsIndex, c.words[i], after[i]));
    }

    // A refused word ends the command: what came before stays written, the rest is not touched.
    Preset(0x2071, 0x02, 0);
    world->Objects().FailNext(0x2071, 0x03, zsim::SdoAbort::kGeneral, 1, Kind::Write);
    CCommand_VCS_Drive2 configure(0x200070);
    Set<WORD>(configure, 0, 1);
    Set<WORD>(configure, 1, 2);
    Set<BOOL>(configure, 2, TRUE);
    EXPECT_FALSE(RunFresh(configure));
    EXPECT_EQ(ErrorOf(configure), zsim::SdoAbort::kGeneral);
    EXPECT_EQ(Held(0x2070, 0x01), 2u);
    EXPECT_EQ(Held(0x2071, 0x02), 0x0004u);
    EXPECT_EQ(EntriesOf(world->DriveJournal(), Kind::Read, 0x2071).size(), 2u);
}

TEST_P(Drive2OnZuna2StateAndIoTest, SingleObjectsOfInputsAndOutputs)
{
    CCommand_VCS_Drive2 inputs(0x200073);
    ASSERT_TRUE(RunFresh(inputs)) << std::hex << ErrorOf(inputs);
    EXPECT_EQ(Returned<WORD>(inputs, 0), 0x0005);
    EXPECT_EQ(Journaled(), (Accesses{R(0x2071, 0x01)}));

    CCommand_VCS_Drive2 setOutputs(0x200076);
    Set<WORD>(setOutputs, 0, 0x8003);
    ASSERT_TRUE(RunFresh(setOutputs));
    EXPECT_EQ(Journaled(), (Accesses{W(0x2078, 0x01, 0x8003)}));
    CCommand_VCS_Drive2 outputs(0x200074);
    ASSERT_TRUE(RunFresh(outputs));
    EXPECT_EQ(Returned<WORD>(outputs, 0), 0x8003);

    // The analog input by the low byte of its number; the one analog output whatever number.
    CCommand_VCS_Drive2 analog(0x200075);
    Set<WORD>(analog, 0, 0x0102);
    ASSERT_TRUE(RunFresh(analog));
    EXPECT_EQ(Returned<WORD>(analog, 0), 2345);
    EXPECT_EQ(Journaled(), (Accesses{R(0x207C, 0x02)}));
    CCommand_VCS_Drive2 output(0x200077);
    Set<WORD>(output, 0, 9);
    Set<WORD>(output, 1, 500);
    ASSERT_TRUE(RunFresh(output));
    EXPECT_EQ(Journaled(), (Accesses{W(0x207E, 0x00, 500)}));

    // A failed read returns 0.
    world->Objects().FailNext(0x207C, 0x01, zsim::SdoAbort::kNoSubIndex);
    Set<WORD>(analog, 0, 1);
    EXPECT_FALSE(RunFresh(analog));
    EXPECT_EQ(ErrorOf(analog), zsim::SdoAbort::kNoSubIndex);
    EXPECT_EQ(Returned<WORD>(analog, 0), 0);
}

// ---- Position compare -----------------------------------------------------------------------

TEST_P(Drive2OnZuna2StateAndIoTest, CompareParametersComeBackAsTheyWereSet)
{
    struct Case
    {
        BYTE operational, interval, direction;
        WORD word;
        BYTE back[3];
    };
    const Case cases[] = {
        {2, 1, 3, 0x006C, {2, 1, 3}},
        {1, 2, 3, 0x0072, {1, 2, 3}},
        // Only the low two bits of each field count.
        {5, 6, 7, 0x0072, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        Preset(0x207A, 0x01, 0x0001); // enabled: setting the parameters disables it
        CCommand_VCS_Drive2 set(0x200080);
        Set<BYTE>(set, 0, c.operational);
        Set<BYTE>(set, 1, c.interval);
        Set<BYTE>(set, 2, c.direction);
        Set<WORD>(set, 3, 100);
        Set<WORD>(set, 4, 5);
        Set<WORD>(set, 5, 10);
        ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
        EXPECT_EQ(Journaled(), (Accesses{W(0x207A, 0x01, c.word), W(0x207A, 0x03, 100),
                                         W(0x207A, 0x04, 5), W(0x207A, 0x05, 10)}));

        CCommand_VCS_Drive2 get(0x200081);
        ASSERT_TRUE(RunFresh(get)) << std::hex << ErrorOf(get);
        EXPECT_EQ(Returned<BYTE>(get, 0), c.back[0]);
        EXPECT_EQ(Returned<BYTE>(get, 1), c.back[1]);
        EXPECT_EQ(Returned<BYTE>(get, 2), c.back[2]);
        EXPECT_EQ(Returned<WORD>(get, 3), 100);
        EXPECT_EQ(Returned<WORD>(get, 4), 5);
        EXPECT_EQ(Returned<WORD>(get, 5), 10);
    }

    // A failed read: what was read before is returned, the rest is 0.
    world->Objects().FailNext(0x207A, 0x04, zsim::SdoAbort::kGeneral);
    CCommand_VCS_Drive2 get(0x200081);
    EXPECT_FALSE(RunFresh(get));
    EXPECT_EQ(Returned<BYTE>(get, 2), 3);
    EXPECT_EQ(Returned<WORD>(get, 3), 100);
    EXPECT_EQ(Returned<WORD>(get, 4), 0);
    EXPECT_EQ(Returned<WORD>(get, 5), 0);

    // Enable and disable change bit 0 alone; the reference position is four signed bytes.
    CCommand_VCS_Drive2 enable(0x200084);
    ASSERT_TRUE(RunFresh(enable));
    EXPECT_EQ(Journaled(), (Accesses{R(0x207A, 0x01), W(0x207A, 0x01, 0x0073)}));
    CCommand_VCS_Drive2 disable(0x200085);
    ASSERT_TRUE(RunFresh(disable));
    EXPECT_EQ(Writes(), (Accesses{W(0x207A, 0x01, 0x0072)}));
    CCommand_VCS_Drive2 reference(0x200086);
    Set<INT32>(reference, 0, -5);
    ASSERT_TRUE(RunFresh(reference));
    EXPECT_EQ(Journaled(), (Accesses{W(0x207A, 0x02, 0xFFFFFFFB)}));
}

TEST_P(Drive2OnZuna2StateAndIoTest, CompareOutputIsAssignedAndReleased)
{
    Preset(0x2078, 0x02, 0x0001);
    Preset(0x2078, 0x03, 0x0000);
    CCommand_VCS_Drive2 activate(0x200082);
    Set<WORD>(activate, 0, 2);
    Set<BOOL>(activate, 1, TRUE);
    ASSERT_TRUE(RunFresh(activate)) << std::hex << ErrorOf(activate);
    EXPECT_EQ(Journaled(),
              (Accesses{W(0x2079, 0x02, 1), R(0x2078, 0x03), W(0x2078, 0x03, 0x0002),
                        R(0x2078, 0x02), W(0x2078, 0x02, 0x0003)}));

    // A drive that takes only 0: fifteen refusals, then the mask's bit 1 cleared alone.
    world->Drive().Motion().SetHighestFunctionality(0x2079, 0);
    CCommand_VCS_Drive2 deactivate(0x200083);
    Set<WORD>(deactivate, 0, 2);
    ASSERT_TRUE(RunFresh(deactivate)) << std::hex << ErrorOf(deactivate);
    EXPECT_EQ(ErrorOf(deactivate), 0u);
    Accesses expected;
    for (WORD value = 15; value > 0; --value)
        expected.push_back(W(0x2079, 0x02, value, zsim::SdoAbort::kValueTooHigh));
    expected.push_back(W(0x2079, 0x02, 0));
    expected.push_back(R(0x2078, 0x02));
    expected.push_back(W(0x2078, 0x02, 0x0001));
    EXPECT_EQ(Journaled(), expected);

    // Refused to the last: the last refusal's error, and the mask stays.
    world->Objects().FailNext(0x2079, 0x02, zsim::SdoAbort::kGeneral, 15, Kind::Write);
    world->Objects().FailNext(0x2079, 0x02, zsim::SdoAbort::kDeviceState, 1, Kind::Write);
    EXPECT_FALSE(RunFresh(deactivate));
    EXPECT_EQ(ErrorOf(deactivate), zsim::SdoAbort::kDeviceState);
    EXPECT_EQ(Writes().size(), 16u);
    EXPECT_TRUE(EntriesOf(world->DriveJournal(), Kind::Read).empty());
}

// ---- Position marker ------------------------------------------------------------------------

TEST_P(Drive2OnZuna2StateAndIoTest, MarkerInputIsAssignedAndReleased)
{
    Preset(0x2071, 0x02, 0x0101);
    Preset(0x2071, 0x03, 0x0109);
    Preset(0x2071, 0x04, 0x0101);
    CCommand_VCS_Drive2 activate(0x200092);
    Set<WORD>(activate, 0, 1);
    Set<BOOL>(activate, 1, FALSE);
    ASSERT_TRUE(RunFresh(activate)) << std::hex << ErrorOf(activate);
    EXPECT_EQ(Journaled(),
              (Accesses{W(0x2070, 0x01, 3), R(0x2071, 0x02), W(0x2071, 0x02, 0x0109),
                        R(0x2071, 0x03), W(0x2071, 0x03, 0x0101), R(0x2071, 0x04),
                        W(0x2071, 0x04, 0x0109)}));

    world->Drive().Motion().SetHighestFunctionality(0x2070, 0);
    Preset(0x2071, 0x02, 0xFFFF);
    CCommand_VCS_Drive2 deactivate(0x200093);
    Set<WORD>(deactivate, 0, 1);
    ASSERT_TRUE(RunFresh(deactivate)) << std::hex << ErrorOf(deactivate);
    const Accesses writes = Writes();
    ASSERT_EQ(writes.size(), 17u);
    EXPECT_EQ(writes[15], W(0x2070, 0x01, 0));
    EXPECT_EQ(writes[16], W(0x2071, 0x02, 0xFFF7));
    EXPECT_EQ(Held(0x2071, 0x03), 0x0101u);
}

TEST_P(Drive2OnZuna2StateAndIoTest, MarkerParametersCounterAndCapturedPositions)
{
    // Edge type and mode come one byte each from slots 0 and 1, as the exported interface fills
    // them.
    CCommand_VCS_Drive2 set(0x200090);
    const BYTE edgeType = 2;
    const BYTE mode = 1;
    set.SetParameterData(0, &edgeType, 1);
    set.SetParameterData(1, &mode, 1);
    ASSERT_TRUE(RunFresh(set)) << std::hex << ErrorOf(set);
    EXPECT_EQ(Journaled(), (Accesses{W(0x2074, 0x02, 2), W(0x2074, 0x03, 1)}));
    CCommand_VCS_Drive2 get(0x200091);
    ASSERT_TRUE(RunFresh(get));
    EXPECT_EQ(Returned<BYTE>(get, 0), 2);
    EXPECT_EQ(Returned<BYTE>(get, 1), 1);

    struct Case
    {
        WORD counterIndex;
        BYTE subIndex;
        INT32 position;
    };
    for (const Case& c : {Case{0, 0x01, -1000}, Case{1, 0x05, 1111}, Case{2, 0x06, 2222}})
    {
        CCommand_VCS_Drive2 captured(0x200095);
        Set<WORD>(captured, 0, c.counterIndex);
        ASSERT_TRUE(RunFresh(captured)) << std::hex << ErrorOf(captured);
        EXPECT_EQ(Journaled(), (Accesses{R(0x2074, c.subIndex)}));
        EXPECT_EQ(Returned<INT32>(captured, 0), c.position);
    }

    CCommand_VCS_Drive2 counter(0x200094);
    ASSERT_TRUE(RunFresh(counter));
    EXPECT_EQ(Returned<WORD>(counter, 0), 3);
    CCommand_VCS_Drive2 reset(0x200096);
    ASSERT_TRUE(RunFresh(reset));
    EXPECT_EQ(Journaled(), (Accesses{W(0x2074, 0x04, 0)}));
}

INSTANTIATE_TEST_SUITE_P(Links, Drive2OnZuna2StateAndIoTest, Zuna2Links(), Zuna2LinkName);

// ---- Every handler resolves the node before it touches an object ----------------------------

TEST(Drive2OnZuna2Handlers, ANodeFoundNowhereTouchesNoObject)
{
    CZuna2World world(Zuna2Link::CanOpen);
    const DWORD ids[] = {
        0x200052, 0x200053, 0x200054, 0x200055, 0x200060, 0x200061, 0x200062, 0x200063,
        0x200064, 0x200065, 0x200070, 0x200071, 0x200072, 0x200073, 0x200074, 0x200075,
        0x200076, 0x200077, 0x200080, 0x200081, 0x200082, 0x200083, 0x200084, 0x200085,
        0x200086, 0x200090, 0x200091, 0x200092, 0x200093, 0x200094, 0x200095, 0x200096,
        0x200100, 0x200101, 0x200102, 0x200103, 0x200104, 0x200105, 0x200110, 0x200111,
        0x200112, 0x200113, 0x200114, 0x200115, 0x200120, 0x200121, 0x200122, 0x200123,
        0x200124, 0x200125, 0x200126, 0x200130, 0x200131, 0x200132, 0x200133, 0x200134,
        0x200135, 0x200136, 0x200140, 0x200141, 0x200142, 0x200143, 0x200144, 0x200145,
        0x200146, 0x200147, 0x200150, 0x200151, 0x200160, 0x200161, 0x200170, 0x200171,
        0x200172, 0x200173, 0x200174, 0x200175, 0x200176, 0x200177, 0x200178, 0x200179,
        0x200202, 0x200203, 0x200204, 0x200205,
    };
    CGatewayDrive2ToZuna2 gateway;
    for (DWORD id : ids)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        CCommand_VCS_Drive2 command(id);
        ASSERT_EQ(command.GetCommandId(), id);
        EXPECT_FALSE(gateway.ProcessCommand(&command, world.DeviceManager(),
                                            reinterpret_cast<HANDLE>(UINT_PTR{0x3FFFF}), nullptr));
        // The handler ran (an id without one leaves the status idle) and failed at the lookup.
        EXPECT_EQ(command.GetStatus(), COMMAND_FAILED);
        EXPECT_EQ(ErrorOf(command), k_Error_BadParameter);
    }
    EXPECT_TRUE(world.DriveJournal().empty());
}
} // namespace Drive2OnZuna2StateAndIoTestLocal
} // namespace
