// The name selections: one entry per call from a list that a start refills.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApiWorld.h"

namespace
{
using apitest::ApiTest;
using apitest::kCan0;
using apitest::kIxxat;
using apitest::kUntouched;

using SelectionTest = ApiTest;

// Every entry of a name selection, and the end flags that came with them.
template <class Select>
std::vector<std::string> Entries(Select&& select, std::vector<BOOL>* pEnds)
{
    std::vector<std::string> entries;
    char name[64];
    BOOL end = FALSE;
    // Stays at this value while calls succeed, so the check after the loop sees a code that only
    // the failing last call can have set.
    DWORD code = kUntouched;
    // Only the first call passes TRUE and refills the list; the later ones step through it. Two
    // entries take three calls: two that deliver, and a third that returns FALSE and ends the
    // loop.
    for (BOOL start = TRUE; select(start, name, sizeof name, &end, &code); start = FALSE)
    {
        entries.push_back(name);
        pEnds->push_back(end);
        // Bounds a selection that never ends: the loop leaves with 101 entries and the code still
        // untouched, so the check below fails instead of the test hanging.
        if (entries.size() > 100)
            break;
    }
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER) << "reading past the end";
    return entries;
}

TEST_F(SelectionTest, TheTwoRegisteredStacksComeOneByOne)
{
    std::vector<BOOL> ends;
    const auto stacks = Entries(VCM_GetProtocolStackNameSelection, &ends);
    EXPECT_EQ(stacks, (std::vector<std::string>{"TARLO SERIAL V2", "CANopen"}));
    // The end flag comes with the last entry itself, not with the failing call after it.
    EXPECT_EQ(ends, (std::vector<BOOL>{FALSE, TRUE}));

    // Entries appends to the vector and never empties it, so it is cleared before each reuse.
    ends.clear();
    EXPECT_EQ(Entries(VCM_GetGatewayProtocolStackNameSelection, &ends), (std::vector<std::string>{"CANopen"}));
    ends.clear();
    // The lambda binds the stack name, which leaves the five arguments that Entries passes.
    const auto gateways = Entries(
        [](BOOL start, char* p, WORD size, BOOL* pEnd, DWORD* pCode) {
            return VCM_GetGatewayNameSelection("CANopen", start, p, size, pEnd, pCode);
        },
        &ends);
    EXPECT_EQ(gateways, (std::vector<std::string>{"ZUNA2 P"}));
    ends.clear();
    const auto interfaces = Entries(
        [](BOOL start, char* p, WORD size, BOOL* pEnd, DWORD* pCode) {
            return VCM_GetInterfaceNameSelection("CANopen", start, p, size, pEnd, pCode);
        },
        &ends);
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), kIxxat), interfaces.end());
}

TEST_F(SelectionTest, ASelectionNeverStartedHasNothingToGive)
{
    // The port selection is started by no other test of this program.
    char name[64];
    DWORD code = 0;
    EXPECT_FALSE(VCM_GetPortNameSelection("CANopen", kIxxat, FALSE, name, sizeof name, nullptr, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
}

TEST_F(SelectionTest, AnEntryThatDoesNotFitIsSkipped)
{
    char name[64];
    BOOL end = FALSE;
    DWORD code = 0;
    // "TARLO SERIAL V2" has 15 characters.
    EXPECT_FALSE(VCM_GetProtocolStackNameSelection(TRUE, name, 15, &end, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    code = kUntouched;
    // The refused call still used up the first entry, so this one gets the second. "CANopen" has 7
    // characters and with its terminator fills the 8 bytes exactly.
    EXPECT_TRUE(VCM_GetProtocolStackNameSelection(FALSE, name, 8, &end, &code));
    EXPECT_STREQ(name, "CANopen");
    EXPECT_TRUE(end);
    EXPECT_EQ(code, kUntouched) << "a selection leaves the code as it was";
    // A null buffer is a buffer too small.
    EXPECT_FALSE(VCM_GetProtocolStackNameSelection(TRUE, nullptr, 64, &end, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
    EXPECT_TRUE(VCM_GetProtocolStackNameSelection(FALSE, name, 64, nullptr, &code)) << "the end flag is optional";
    EXPECT_STREQ(name, "CANopen");
}

TEST_F(SelectionTest, ABaudrateSelectionWithoutATargetOnlyTellsTheEnd)
{
    std::vector<DWORD> baudrates;
    DWORD baudrate = 0;
    // Starts as TRUE so that a call that left the flag unwritten would skip the loop and fail the
    // size check.
    BOOL end = TRUE;
    DWORD code = kUntouched;
    ASSERT_TRUE(VCM_GetBaudrateSelection("CANopen", kIxxat, kCan0, TRUE, &baudrate, &end, &code))
        << std::hex << code;
    baudrates.push_back(baudrate);
    while (!end && baudrates.size() < 100)
    {
        BOOL peekedEnd = TRUE;
        // A null target takes no entry. Its flag tells whether anything is left to read, while the
        // flag of a real read tells whether the entry just given was the last.
        ASSERT_TRUE(VCM_GetBaudrateSelection("CANopen", kIxxat, kCan0, FALSE, nullptr, &peekedEnd, &code));
        EXPECT_FALSE(peekedEnd) << "more is left";
        ASSERT_TRUE(VCM_GetBaudrateSelection("CANopen", kIxxat, kCan0, FALSE, &baudrate, &end, &code));
        baudrates.push_back(baudrate);
    }
    EXPECT_GT(baudrates.size(), 1u);
    EXPECT_NE(std::find(baudrates.begin(), baudrates.end(), 1000000u), baudrates.end());
    // With the last entry read, even a call without a target fails.
    EXPECT_FALSE(VCM_GetBaudrateSelection("CANopen", kIxxat, kCan0, FALSE, nullptr, &end, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
}

TEST_F(SelectionTest, ARefillThatFailsGivesItsCodeAndEmptiesTheList)
{
    char name[64];
    DWORD code = 0;
    EXPECT_FALSE(VCM_GetGatewayNameSelection("NO SUCH STACK", TRUE, name, sizeof name, nullptr, &code));
    EXPECT_EQ(code, 0x10000006u) << "Bad ProtocolStack Name";
    // A valid stack name does not help here: without start nothing is refilled, and the failed
    // refill left no entries.
    EXPECT_FALSE(VCM_GetGatewayNameSelection("CANopen", FALSE, name, sizeof name, nullptr, &code));
    EXPECT_EQ(code, ZUNAPCMD_ERROR_BAD_PARAMETER);
}
} // namespace
