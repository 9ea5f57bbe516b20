#pragma once
// The handlers of the inputs and outputs, position compare and position marker that every drive
// shares, written once over the shared object access.
//
// A drive assigns a functionality number to each physical input or output (its configuration
// object, subindex = the input's or output's number) and keeps one bit per functionality number
// in its functionality words (mask, polarity, execution mask, state). The configuration
// commands, the activation and deactivation of compare and marker and the release of an analog
// setpoint are each one SFunctionalityAssignment row: an assignment, then updates of the
// functionality's bit in the words. Every update reads the word, changes the bit and writes the
// whole word back; a functionality number of 16 or more selects no bit and writes the word back
// unchanged.

#include <array>

#include "virtual/DeviceObjectAccess.h"
#include "virtual/HandlerCourse.h"

namespace DriveIoHandlers
{
// Bit n of a 16-bit functionality word; none for n of 16 or more.
constexpr WORD FunctionalityBit(WORD functionality)
{
    return functionality < 16 ? static_cast<WORD>(1u << functionality) : 0;
}

// What the assignment writes to the configuration object.
enum class EAssignment : BYTE
{
    // Parameter 1: its value is the functionality whose bit the updates change.
    Parameter,
    // The row's functionality.
    Fixed,
    // The release of the row's functionality: 15, and while the device refuses, 14, 13, ... 0;
    // the error of the last refusal when it refuses them all.
    Release,
};

// How an update changes the functionality's bit: set, cleared, or as a BOOLEAN parameter says.
enum : int
{
    k_SetBit = -1,
    k_ClearBit = -2,
};
struct SBitUpdate
{
    // 0: no update.
    WORD index = 0;
    BYTE subIndex = 0;
    // k_SetBit, k_ClearBit, or the index of the BOOLEAN parameter.
    int how = k_SetBit;
};

struct SFunctionalityAssignment
{
    // The configuration object; its subindex is the low byte of parameter 0.
    WORD configurationIndex;
    EAssignment assignment;
    // Fixed and Release: the functionality assigned or released.
    WORD functionality;
    std::array<SBitUpdate, 3> updates;
};

BOOL RunAssignment(const SFunctionalityAssignment& row, CDeviceObjectAccess& access,
                   CCommandRoot* pCommand, const SDeviceCall& call);

// Functionalities of the drives' own numbering that the handlers fix.
inline constexpr WORD k_PositionCompareOutput = 1;
inline constexpr WORD k_PositionMarkerInput = 3;

// "DigitalInputConfiguration": 0 inputNb, 1 configuration; mask, polarity and execution mask.
inline constexpr SFunctionalityAssignment k_DigitalInputConfiguration{
    0x2070, EAssignment::Parameter, 0, {{{0x2071, 0x02, 2}, {0x2071, 0x03, 3}, {0x2071, 0x04, 4}}}};
// "DigitalOutputConfiguration": 0 outputNb, 1 configuration; state, mask and polarity.
inline constexpr SFunctionalityAssignment k_DigitalOutputConfiguration{
    0x2079, EAssignment::Parameter, 0, {{{0x2078, 0x01, 2}, {0x2078, 0x02, 3}, {0x2078, 0x03, 4}}}};
// "AnalogInputConfiguration": 0 inputNb, 1 configuration; execution mask.
inline constexpr SFunctionalityAssignment k_AnalogInputConfiguration{
    0x207B, EAssignment::Parameter, 0, {{{0x207D, 0x00, 2}}}};
// "ActivatePositionCompare": 0 number, 1 polarity; then the polarity, then the mask set.
inline constexpr SFunctionalityAssignment k_ActivatePositionCompare{
    0x2079,
    EAssignment::Fixed,
    k_PositionCompareOutput,
    {{{0x2078, 0x03, 1}, {0x2078, 0x02, k_SetBit}}}};
// "DeactivatePositionCompare": 0 number; the mask cleared.
inline constexpr SFunctionalityAssignment k_DeactivatePositionCompare{
    0x2079, EAssignment::Release, k_PositionCompareOutput, {{{0x2078, 0x02, k_ClearBit}}}};
// "ActivatePositionMarker": 0 number, 1 polarity; mask set, polarity, execution mask set.
inline constexpr SFunctionalityAssignment k_ActivatePositionMarker{
    0x2070,
    EAssignment::Fixed,
    k_PositionMarkerInput,
    {{{0x2071, 0x02, k_SetBit}, {0x2071, 0x03, 1}, {0x2071, 0x04, k_SetBit}}}};
// "DeactivatePositionMarker": 0 number; the mask cleared.
inline constexpr SFunctionalityAssignment k_DeactivatePositionMarker{
    0x2070, EAssignment::Release, k_PositionMarkerInput, {{{0x2071, 0x02, k_ClearBit}}}};

// One bit of one word set or cleared, for the commands without parameters.
struct SBitChange
{
    WORD index;
    BYTE subIndex;
    WORD bits;
    BOOL set;
};

BOOL RunBitChange(const SBitChange& change, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                  const SDeviceCall& call);

// "EnablePositionCompare", "DisablePositionCompare": bit 0 of the compare configuration word.
inline constexpr SBitChange k_EnablePositionCompare{0x207A, 0x01, 0x0001, TRUE};
inline constexpr SBitChange k_DisablePositionCompare{0x207A, 0x01, 0x0001, FALSE};

// "SetPositionCompareParameter": the three two-bit fields packed into the configuration word
// 0x207A:01 (operational mode bits 1-2, interval mode bits 3-4, direction dependency bits 5-6,
// the enable bit 0 written as 0), then interval width, repetitions and pulse width.
BOOL SetPositionCompareParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                 const SDeviceCall& call);
// "GetPositionCompareParameter": the same fields decoded from where the setter puts them.
BOOL GetPositionCompareParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                 const SDeviceCall& call);

// "GetAnalogInput": 0 number; the value of 0x207C:(number's low byte).
BOOL GetAnalogInput(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "ReadPositionMarkerCapturedPosition": 0 counterIndex; the last position (0x2074:01) for 0,
// else the earlier one at 0x2074:(counterIndex + 4), the subindex taken modulo 256.
BOOL ReadPositionMarkerCapturedPosition(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                                        const SDeviceCall& call);

// The single objects of inputs, outputs and marker: (object, width, (return) parameter, width).
inline constexpr SObjectValue k_AllDigitalInputs[] = {{0x2071, 0x01, 2, 0, 2}};
inline constexpr SObjectValue k_AllDigitalOutputs[] = {{0x2078, 0x01, 2, 0, 2}};
// "SetAnalogOutput": 0 number is not used, the drive has one analog output.
inline constexpr SObjectValue k_AnalogOutput[] = {{0x207E, 0x00, 2, 1, 2}};
inline constexpr SObjectValue k_PositionCompareReference[] = {{0x207A, 0x02, 4, 0, 4, TRUE}};
// Edge type and mode, one byte each from slots 0 and 1, as the exported interface fills them.
inline constexpr SObjectValue k_PositionMarkerParameter[] = {{0x2074, 0x02, 1, 0, 1},
                                                             {0x2074, 0x03, 1, 1, 1}};
inline constexpr SObjectValue k_PositionMarkerCounter[] = {{0x2074, 0x04, 2, 0, 2}};
inline constexpr SObjectConstant k_ResetPositionMarkerCounter[] = {{0x2074, 0x04, 2, 0}};
} // namespace DriveIoHandlers
