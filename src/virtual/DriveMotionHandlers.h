#pragma once
// The handlers of the operation modes and motion that every drive shares, written once over the
// shared object access: homing, profile position and velocity with their windows, interpolated
// position (IPM), master encoder and step/direction, the analog setpoints and the actual values.
// What the families differ in around homing is an SHomingTraits row; the objects of the single
// reads and writes are rows here, with the sign of each written value for the families whose
// devices are told it.

#include <array>

#include "commands/CommandIds.h"
#include "virtual/DeviceObjectAccess.h"
#include "virtual/DeviceStateAndBitrateTables.h"
#include "virtual/DriveIoHandlers.h"
#include "virtual/HandlerCourse.h"

namespace DriveMotionHandlers
{
struct SHomingTraits
{
    // "FindHome" reads the controlword back, within the communication time-out of the device
    // handle, until its bit 12 is clear, before it starts the homing.
    BOOL pollControlwordBeforeStart;
    // A drive may lack the home position 0x2081:00: "Object does not exist" (0x0F00FFF5) on it
    // counts as success, and the home position read as 0.
    BOOL homePositionMayBeMissing;
};

// The families' rows: the ZUNA2 polls and always has its home position; a ZUNA polls too but
// may lack it; through the controller "ZUNA P" the homing starts without the poll, and a drive
// may lack it.
inline constexpr SHomingTraits k_Zuna2Homing{TRUE, FALSE};
inline constexpr SHomingTraits k_ZunaHoming{TRUE, TRUE};
inline constexpr SHomingTraits k_OrimHoming{FALSE, TRUE};

// "FindHome": 0 homingMethod; the method, the controlword 0x000F, the poll if the family has
// it, and the homing start 0x001F. A poll that runs out of time is no error.
BOOL RunFindHome(const SHomingTraits& traits, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                 const SDeviceCall& call);
// "GetHomingParameter": acceleration, the two speeds, offset, current threshold and home
// position. The threshold's read may fail without ending the command (it returns 0).
BOOL RunGetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call);
// "SetHomingParameter": the same six written in the same order.
BOOL RunSetHomingParameter(const SHomingTraits& traits, CDeviceObjectAccess& access,
                           CCommandRoot* pCommand, const SDeviceCall& call);
// "DefinePosition": 0 homePosition written to 0x2081:00, nothing else.
BOOL RunDefinePosition(const SHomingTraits& traits, CDeviceObjectAccess& access,
                       CCommandRoot* pCommand, const SDeviceCall& call);

// Both moves read the mode display 0x6061:00 first: in another mode than their own (profile
// position, profile velocity) they fail with 0x51000009 and write nothing.
// "MoveToPosition": 0 targetPosition, 1 absolute, 2 immediately; CiA 402's set-point hand-over.
// The statusword and the controlword are read: outside operation enabled the move fails with the
// state's code (MotionRefusal), a controlword that still has the new set-point bit (bit 4) is
// written back without it. A set-point acknowledge (statusword bit 12) with bit 4 clear says
// that the drive's buffer holds a set-point already: a move not for at once fails then with
// 0x5100000C, nothing written. Else the target goes to 0x607A:00 and the controlword with bit 4
// rising (with the change-immediately bit 5 and the relative bit 6), the statusword is read
// until the drive acknowledges (for the communication time-out, at least once) and bit 4 is
// cleared again; a set-point not acknowledged fails with 0x1000000B.
BOOL MoveToPosition(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
// "MoveWithVelocity": 0 targetVelocity; the target, then the controlword 0x000F.
BOOL MoveWithVelocity(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call);

// A 16-bit status word read into BOOLEAN return parameters, one per bit, and after them the
// word itself (16 bits), for a command that has a return parameter there.
struct SStatusBits
{
    WORD index;
    BYTE subIndex;
    // Return parameter i is 1 when bit bits[i] is set; the list ends at the first 0.
    std::array<WORD, 9> bits;
};

// The return parameter of the word: the one after the bits.
constexpr int StatusWordReturn(const SStatusBits& row)
{
    int count = 0;
    while (count < static_cast<int>(row.bits.size()) && row.bits[count] != 0)
        ++count;
    return count;
}

BOOL RunStatusBits(const SStatusBits& row, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                   const SDeviceCall& call);

// "GetHomingState": homing attained (bit 12), homing error (bit 13) of the statusword.
// "GetMovementState": target reached (bit 10). The drive's waits read the whole statusword
// after them (commands/CommandIds.h).
inline constexpr SStatusBits k_HomingState{0x6041, 0x00, {0x1000, 0x2000}};
inline constexpr SStatusBits k_MovementState{0x6041, 0x00, {0x0400}};
static_assert(StatusWordReturn(k_HomingState) == CommandIds::Vcs::k_HomingStateStatuswordReturn);
static_assert(StatusWordReturn(k_MovementState) == CommandIds::Vcs::k_MovementStateStatuswordReturn);
// "GetIpmStatus": trajectory running, then the warnings and errors of underflow, overflow,
// velocity and acceleration.
inline constexpr SStatusBits k_IpmStatus{
    0x20C4, 0x01, {0x8000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0100, 0x0200, 0x0400, 0x0800}};

// "AddPvtValueToIpmBuffer": 0 position, 1 velocity, 2 time; one eight-byte record to
// 0x20C1:00: the position, the low 24 bits of the velocity, the time.
BOOL AddPvtValueToIpmBuffer(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call);

// "SetMasterEncoderParameter", "SetStepDirectionParameter": 0 scalingNumerator,
// 1 scalingDenominator, 2 polarity, 3 maxVelocity, 4 maxAcceleration. The polarity is written
// only when the drive holds another one; when it cannot be read it stays as it is.
BOOL SetMasterEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call);

// An analog setpoint: the functionality that assigns it to an analog input, its bit in the
// execution mask 0x207D:00, its scaling object (01 numerator, 02 offset, 03 notation) and the
// width of its offset.
struct SAnalogSetpoint
{
    WORD functionality;
    WORD maskBit;
    WORD scalingIndex;
    BYTE offsetWidth;
};

// The activation: 0 analogInputNumber, 1 scaling (REAL32), 2 offset. The scaling goes to the
// drive as numerator times ten to the notation (0 to -3): three decimals at most, below 65536.
// A scaling that cannot be given so (negative, not a number, too large) fails the command with
// 0x1000000C before anything is written.
BOOL RunActivateAnalogSetpoint(const SAnalogSetpoint& setpoint, CDeviceObjectAccess& access,
                               CCommandRoot* pCommand, const SDeviceCall& call);

inline constexpr SAnalogSetpoint k_AnalogCurrentSetpoint{0, 0x0001, 0x2301, 2};
inline constexpr SAnalogSetpoint k_AnalogVelocitySetpoint{1, 0x0002, 0x2302, 4};
inline constexpr SAnalogSetpoint k_AnalogPositionSetpoint{2, 0x0004, 0x2303, 4};

// The deactivation of any of them: the input's functionality released; the mask stays.
inline constexpr DriveIoHandlers::SFunctionalityAssignment k_DeactivateAnalogSetpoint{
    0x207B, DriveIoHandlers::EAssignment::Release, 0, {}};

// Enable and disable: the setpoint's bit of the execution mask 0x207D:00.
constexpr DriveIoHandlers::SBitChange MaskBitChange(const SAnalogSetpoint& setpoint, BOOL set)
{
    return {0x207D, 0x00, setpoint.maskBit, set};
}
inline constexpr auto k_EnableAnalogCurrentSetpoint = MaskBitChange(k_AnalogCurrentSetpoint, TRUE);
inline constexpr auto k_DisableAnalogCurrentSetpoint =
    MaskBitChange(k_AnalogCurrentSetpoint, FALSE);
inline constexpr auto k_EnableAnalogVelocitySetpoint =
    MaskBitChange(k_AnalogVelocitySetpoint, TRUE);
inline constexpr auto k_DisableAnalogVelocitySetpoint =
    MaskBitChange(k_AnalogVelocitySetpoint, FALSE);
inline constexpr auto k_EnableAnalogPositionSetpoint =
    MaskBitChange(k_AnalogPositionSetpoint, TRUE);
inline constexpr auto k_DisableAnalogPositionSetpoint =
    MaskBitChange(k_AnalogPositionSetpoint, FALSE);

// ---- The single objects: (object, width, (return) parameter, width, signed) ---------------

inline constexpr SObjectValue k_CurrentIs[] = {{0x6078, 0x00, 2, 0, 2, TRUE}};
inline constexpr SObjectValue k_CurrentIsAveraged[] = {{0x2027, 0x00, 2, 0, 2, TRUE}};
inline constexpr SObjectValue k_PositionIs[] = {{0x6064, 0x00, 4, 0, 4, TRUE}};
inline constexpr SObjectValue k_VelocityIs[] = {{0x606C, 0x00, 4, 0, 4, TRUE}};
inline constexpr SObjectValue k_VelocityIsAveraged[] = {{0x2028, 0x00, 4, 0, 4, TRUE}};
inline constexpr SObjectValue k_PositionMust[] = {{0x2062, 0x00, 4, 0, 4, TRUE}};
inline constexpr SObjectValue k_TargetPosition[] = {{0x607A, 0x00, 4, 0, 4, TRUE}};
inline constexpr SObjectValue k_TargetVelocity[] = {{0x60FF, 0x00, 4, 0, 4, TRUE}};
inline constexpr SObjectValue k_PositionProfile[] = {{0x6081, 0x00, 4, 0, 4},
                                                     {0x6083, 0x00, 4, 1, 4},
                                                     {0x6084, 0x00, 4, 2, 4}};
inline constexpr SObjectValue k_VelocityProfile[] = {{0x6083, 0x00, 4, 0, 4},
                                                     {0x6084, 0x00, 4, 1, 4}};
inline constexpr SObjectValue k_PositionWindow[] = {{0x6067, 0x00, 4, 0, 4},
                                                    {0x6068, 0x00, 2, 1, 2}};
inline constexpr SObjectValue k_VelocityWindow[] = {{0x606D, 0x00, 4, 0, 4},
                                                    {0x606E, 0x00, 2, 1, 2}};
inline constexpr SObjectValue k_IpmBufferLimits[] = {{0x20C4, 0x02, 2, 0, 2},
                                                     {0x20C4, 0x03, 2, 1, 2}};
inline constexpr SObjectValue k_IpmBufferParameter[] = {
    {0x20C4, 0x02, 2, 0, 2}, {0x20C4, 0x03, 2, 1, 2}, {0x60C4, 0x01, 4, 2, 4}};
inline constexpr SObjectValue k_FreeIpmBufferSize[] = {{0x60C4, 0x02, 4, 0, 4}};
inline constexpr SObjectValue k_MasterEncoderParameter[] = {{0x2300, 0x02, 2, 0, 2},
                                                            {0x2300, 0x03, 2, 1, 2},
                                                            {0x2300, 0x04, 1, 2, 1},
                                                            {0x607F, 0x00, 4, 3, 4},
                                                            {0x60C5, 0x00, 4, 4, 4}};

// ---- Fixed writes ---------------------------------------------------------------------------

// The controlword of operation enabled, and with the new set-point (homing start) bit.
inline constexpr WORD k_ControlwordEnableOperation = 0x000F;
inline constexpr WORD k_ControlwordNewSetPoint = 0x001F;

// The homing start, then back to operation enabled: also when no homing runs.
inline constexpr SObjectConstant k_StopHoming[] = {
    {k_ControlwordIndex, 0x00, 2, k_ControlwordNewSetPoint},
    {k_ControlwordIndex, 0x00, 2, k_ControlwordEnableOperation}};
// Operation enabled with the halt bit: ends a profile move and an IPM trajectory alike.
inline constexpr SObjectConstant k_Halt[] = {{k_ControlwordIndex, 0x00, 2, 0x010F}};
inline constexpr SObjectConstant k_StartIpmTrajectory[] = {
    {k_ControlwordIndex, 0x00, 2, k_ControlwordNewSetPoint}};
// A window of 0xFFFFFFFF is the window switched off.
inline constexpr SObjectConstant k_DisablePositionWindow[] = {{0x6067, 0x00, 4, 0xFFFFFFFF},
                                                              {0x6068, 0x00, 2, 0}};
inline constexpr SObjectConstant k_DisableVelocityWindow[] = {{0x606D, 0x00, 4, 0xFFFFFFFF},
                                                              {0x606E, 0x00, 2, 0}};
// 0 clears the buffer and blocks it, 1 enables it again.
inline constexpr SObjectConstant k_ClearIpmBuffer[] = {{0x60C4, 0x06, 1, 0},
                                                       {0x60C4, 0x06, 1, 1}};
} // namespace DriveMotionHandlers
