/*
 * Runs the input, output, position compare and position marker commands as object writes and bit
 * changes in 16-bit words. RunAssignment follows a table row: it writes or releases a
 * functionality number, then applies the row's bit updates in order while the course is still
 * good. RunBitChange handles a single fixed change. The compare setter and getter share the same
 * shifts, mask and object rows, so a change to the layout reaches both. The two remaining handlers
 * only work out a subindex for a selected read.
 */
#include "virtual/DriveIoHandlers.h"

#include <array>
#include <iterator>

#include "core/ErrorInfo.h"

namespace DriveIoHandlers
{
namespace
{
// Also the highest number that FunctionalityBit maps to a bit.
constexpr WORD k_ReleasedFunctionality = 15;

// No single parameter holds this word: the setter packs parameters 0 to 2 into it and the getter
// unpacks them.
constexpr SObjectValue k_CompareConfiguration = {0x207A, 0x01, 2, 0, 2};
// The three 16-bit compare values after the configuration word, in parameter order after the
// three fields.
constexpr SObjectValue k_CompareValues[] = {
    {0x207A, 0x03, 2, 3, 2}, {0x207A, 0x04, 2, 4, 2}, {0x207A, 0x05, 2, 5, 2}};
// The two-bit fields of the configuration word: operational mode, interval mode, direction
// dependency, by the position of their low bit.
constexpr int k_CompareFieldShifts[] = {1, 3, 5};
// Keeps an oversized parameter out of the neighbouring field: 5 is stored as 1.
constexpr WORD k_CompareFieldMask = 0x03;

constexpr WORD k_AnalogInputIndex = 0x207C;
constexpr WORD k_MarkerIndex = 0x2074;
constexpr BYTE k_MarkerLastPosition = 0x01;
// Subindices 2 to 4 of the marker object hold edge type, mode and counter, so the earlier
// positions start at 5.
constexpr WORD k_MarkerHistoryOffset = 4;

// The release: 15 down to 0 until the device takes one. Only the last refusal's error is kept,
// so a value taken after refusals leaves no error behind.
BOOL Release(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
             WORD index, BYTE subIndex)
{
    // The counter is a signed int because the loop ends below 0; an unsigned one would wrap and
    // never stop.
    for (int value = k_ReleasedFunctionality; value >= 0; --value)
    {
        CErrorInfo attempt;
        // Written through the access directly and not as a course step, so that a refusal does not
        // fail the course while lower values remain to be tried.
        if (access.WriteUInt16(call, course.Address(), index, subIndex,
                               static_cast<WORD>(value), &attempt))
        {
            course.Error()->Reset();
            return TRUE;
        }
        *course.Error() = attempt;
    }
    // The caller's Step turns this into a failed course, which also stops the bit updates.
    return FALSE;
}

// Whether an update sets the bit: as its row says, or as its BOOLEAN parameter does.
BOOL SetsBit(const SBitUpdate& update, const CHandlerCourse& course)
{
    // One int serves two purposes: the constants are negative, so they cannot collide with a
    // parameter index, which starts at 0.
    return update.how == k_SetBit     ? TRUE
           : update.how == k_ClearBit ? FALSE
                                      : course.Parameter<BOOL>(update.how) != 0;
}

// Bits of a 16-bit functionality or configuration word.
SObjectBits WordBits(WORD index, BYTE subIndex, WORD bits)
{
    return {index, subIndex, 2, bits};
}
} // namespace

BOOL RunAssignment(const SFunctionalityAssignment& row, CDeviceObjectAccess& access,
                   CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        // Only the low byte selects the input or output: 0x0102 addresses subindex 2.
        const BYTE subIndex = static_cast<BYTE>(course.Parameter<WORD>(0));
        const WORD functionality = row.assignment == EAssignment::Parameter
                                       ? course.Parameter<WORD>(1)
                                       : row.functionality;
        if (course.Resolve())
        {
            // The value the device accepts on release is not passed on. The updates below still
            // use the row's functionality: releasing functionality 1 clears bit 0x0002 even if 12
            // was the number written.
            if (row.assignment == EAssignment::Release)
                course.Step(Release(access, course, call, row.configurationIndex, subIndex));
            else
                course.Write<WORD>(row.configurationIndex, subIndex, functionality);
            for (const SBitUpdate& update : row.updates)
            {
                // Index 0 marks the unused tail of the array, so a row must fill its updates from
                // the front. Stopping on failure matters for the order too: when activating the
                // compare, a failed polarity update leaves the mask bit unset.
                if (update.index == 0 || !course.Ok())
                    break;
                course.UpdateBits(
                    WordBits(update.index, update.subIndex, FunctionalityBit(functionality)),
                    SetsBit(update, course));
            }
        }
        return course.Finish();
    });
}

BOOL RunBitChange(const SBitChange& change, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                  const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        // The mask comes straight from the row, without FunctionalityBit, so a row may name
        // several bits at once.
        if (course.Resolve())
            course.UpdateBits(WordBits(change.index, change.subIndex, change.bits), change.set);
        return course.Finish();
    });
}

BOOL SetPositionCompareParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                 const SDeviceCall& call)
{
    return RunWrites(access, pCommand, call, [](const CHandlerCourse& course) {
        WORD configuration = 0;
        // Fields 1, 2 and 1 give 0x02 | 0x10 | 0x20 = 0x32.
        for (int field = 0; field < 3; ++field)
            configuration |= static_cast<WORD>((course.Parameter<BYTE>(field) & k_CompareFieldMask)
                                               << k_CompareFieldShifts[field]);
        std::array<SObjectConstant, 1 + std::size(k_CompareValues)> writes{};
        // Bit 0 is 0 in this word, so setting the parameters also switches the compare off until
        // k_EnablePositionCompare is run.
        writes[0] = WriteOf(k_CompareConfiguration, configuration);
        for (size_t i = 0; i < std::size(k_CompareValues); ++i)
            writes[1 + i] = WriteOf(k_CompareValues[i], course.ParameterValue(k_CompareValues[i]));
        return writes;
    });
}

BOOL GetPositionCompareParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                 const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
        UINT64 configuration = 0;
        std::array<UINT64, std::size(k_CompareValues)> values{};
        // The values are read only after the configuration word has arrived; whatever was not read
        // stays 0 in the reply.
        if (course.Resolve() && course.ReadValues({&k_CompareConfiguration, 1}, &configuration))
            course.ReadValues(k_CompareValues, values.data());
        // Reverses the packing: from 0x32, field 1 is (0x32 >> 3) & 3 = 2. The three values go to
        // the slots named in their rows, the same ones the setter reads.
        return course.Finish([&] {
            for (int field = 0; field < 3; ++field)
                course.Return<BYTE>(field, static_cast<BYTE>((configuration >>
                                                              k_CompareFieldShifts[field]) &
                                                             k_CompareFieldMask));
            for (size_t i = 0; i < values.size(); ++i)
                course.Return<WORD>(k_CompareValues[i].slot, static_cast<WORD>(values[i]));
        });
    });
}

BOOL GetAnalogInput(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunSelectedRead<WORD>(access, pCommand, call, k_AnalogInputIndex,
                                 [](const CHandlerCourse& course) {
                                     // The high byte of the number is dropped: 0x0103 reads
                                     // subindex 3.
                                     return static_cast<BYTE>(course.Parameter<WORD>(0));
                                 });
}

BOOL ReadPositionMarkerCapturedPosition(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                        const SDeviceCall& call)
{
    return RunSelectedRead<DWORD>(
        access, pCommand, call, k_MarkerIndex, [](const CHandlerCourse& course) {
            const WORD counterIndex = course.Parameter<WORD>(0);
            // 0 needs its own case, since adding the offset would select subindex 4, the counter.
            // Otherwise 1 gives subindex 5, and 252 wraps to 0.
            return counterIndex == 0 ? k_MarkerLastPosition
                                     : static_cast<BYTE>(counterIndex + k_MarkerHistoryOffset);
        });
}
} // namespace DriveIoHandlers
