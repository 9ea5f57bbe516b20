#pragma once
// The device-command exports as one table: each row gives an export's name (without "VCM_"),
// its command class (CCommand_VCS_<class>), its command id, where the frame writes the error
// code, the arguments between hDevice and pErrorCode as (type, name) pairs in the export's
// order, and what the frame does with each: which parameter or return parameter it fills, with
// how many bytes (core/CommandFrame.h).
//
//   X(GetAnalogInput, InputsOutputs, 0x200075, CodeLast,
//     ((WORD, Number), (WORD*, pAnalog)),
//     In<0, 2>(Number), Out<0, 2>(pAnalog))
//
// sends "GetAnalogInput" with parameter 0 set from the two bytes of Number and copies two bytes
// of return parameter 0 into *pAnalog. A constant takes the place of an argument where the
// export always sends the same value. The facade methods (api/WinDevices.h) and the exports
// (api/DeviceExports.cpp) are both made from these rows, so a signature that differs
// from the public header's does not compile.
//
// The bytes a PLC write sends from the host's buffer are copied up to the element's width,
// known before the command (the variable's on the handle, the process value type's): a larger
// count is refused without reading the host's buffer beyond it.
//
// The byte counts are those of the parameters they fill, with two exceptions kept from the
// command definitions: the length of "InitVariableTable" goes as 4 bytes into a 16-bit
// parameter (its low 16 bits arrive), and "SetPositionMarkerParameter" writes the edge type as
// one byte into the 16-bit parameter 0, whose upper byte keeps its initial value; the drive
// reads the edge type from that byte.

#include "ZunaPCmd.h"
#include "core/TableRows.h"
#include "platform/Types.h"

// The PLC's process image: the image functions always move it whole, from its first byte.
constexpr DWORD kProcessImageStart = 0;
// Serves twice in each image row: as the 4-byte length in parameter 1 and as the byte count for
// the host's buffer, so the two cannot drift apart. The image exports have no size argument, so
// the host must provide a buffer of at least 224 bytes, offsets 0 to 223; a shorter one would be
// overrun, read for SetProcessInputImage and written for GetProcessOutputImage. Raising the value
// therefore asks more room of existing hosts. It has to stay a DWORD to match the 4 bytes taken
// from it.
constexpr DWORD kProcessImageSize = 224;

// CodeFirst: the PLC commands write the error code before the out arguments.
#define ZUNA_DEVICE_COMMANDS(X) \
    /* ---- Drive configuration */ \
    X(SetMotorType, Drive2, 0x200032, CodeLast, \
      ((WORD, MotorType)), \
      In<0, 2>(MotorType)) \
    X(GetMotorType, Drive2, 0x200033, CodeLast, \
      ((WORD*, pMotorType)), \
      Out<0, 2>(pMotorType)) \
    X(SetDcMotorParameter, Drive2, 0x200034, CodeLast, \
      ((WORD, NominalCurrent), (WORD, MaxOutputCurrent), (WORD, ThermalTimeConstant)), \
      In<0, 2>(NominalCurrent), In<1, 2>(MaxOutputCurrent), In<2, 2>(ThermalTimeConstant)) \
    X(GetDcMotorParameter, Drive2, 0x200035, CodeLast, \
      ((WORD*, pNominalCurrent), (WORD*, pMaxOutputCurrent), (WORD*, pThermalTimeConstant)), \
      Out<0, 2>(pNominalCurrent), Out<1, 2>(pMaxOutputCurrent), Out<2, 2>(pThermalTimeConstant)) \
    X(SetEcMotorParameter, Drive2, 0x200036, CodeLast, \
      ((WORD, NominalCurrent), (WORD, MaxOutputCurrent), (WORD, ThermalTimeConstant), \
       (BYTE, NbOfPolePairs)), \
      In<0, 2>(NominalCurrent), In<1, 2>(MaxOutputCurrent), In<2, 2>(ThermalTimeConstant), \
      In<3, 1>(NbOfPolePairs)) \
    X(GetEcMotorParameter, Drive2, 0x200037, CodeLast, \
      ((WORD*, pNominalCurrent), (WORD*, pMaxOutputCurrent), (WORD*, pThermalTimeConstant), \
       (BYTE*, pNbOfPolePairs)), \
      Out<0, 2>(pNominalCurrent), Out<1, 2>(pMaxOutputCurrent), Out<2, 2>(pThermalTimeConstant), \
      Out<3, 1>(pNbOfPolePairs)) \
    X(SetSensorType, Drive2, 0x200042, CodeLast, \
      ((WORD, SensorType)), \
      In<0, 2>(SensorType)) \
    X(GetSensorType, Drive2, 0x200043, CodeLast, \
      ((WORD*, pSensorType)), \
      Out<0, 2>(pSensorType)) \
    X(SetIncEncoderParameter, Drive2, 0x200044, CodeLast, \
      ((DWORD, EncoderResolution), (BOOL, InvertedPolarity)), \
      In<0, 4>(EncoderResolution), In<1, 4>(InvertedPolarity)) \
    X(GetIncEncoderParameter, Drive2, 0x200045, CodeLast, \
      ((DWORD*, pEncoderResolution), (BOOL*, pInvertedPolarity)), \
      Out<0, 4>(pEncoderResolution), Out<1, 4>(pInvertedPolarity)) \
    X(SetHallSensorParameter, Drive2, 0x200046, CodeLast, \
      ((BOOL, InvertedPolarity)), \
      In<0, 4>(InvertedPolarity)) \
    X(GetHallSensorParameter, Drive2, 0x200047, CodeLast, \
      ((BOOL*, pInvertedPolarity)), \
      Out<0, 4>(pInvertedPolarity)) \
    X(SetSsiAbsEncoderParameter, Drive2, 0x200048, CodeLast, \
      ((WORD, DataRate), (WORD, NbOfMultiTurnDataBits), (WORD, NbOfSingleTurnDataBits), \
       (BOOL, InvertedPolarity)), \
      In<0, 2>(DataRate), In<1, 2>(NbOfMultiTurnDataBits), In<2, 2>(NbOfSingleTurnDataBits), \
      In<3, 4>(InvertedPolarity)) \
    X(GetSsiAbsEncoderParameter, Drive2, 0x200049, CodeLast, \
      ((WORD*, pDataRate), (WORD*, pNbOfMultiTurnDataBits), (WORD*, pNbOfSingleTurnDataBits), \
       (BOOL*, pInvertedPolarity)), \
      Out<0, 2>(pDataRate), Out<1, 2>(pNbOfMultiTurnDataBits), Out<2, 2>(pNbOfSingleTurnDataBits), \
      Out<3, 4>(pInvertedPolarity)) \
    X(SetMaxFollowingError, Drive2, 0x200020, CodeLast, \
      ((DWORD, MaxFollowingError)), \
      In<0, 4>(MaxFollowingError)) \
    X(GetMaxFollowingError, Drive2, 0x200021, CodeLast, \
      ((DWORD*, pMaxFollowingError)), \
      Out<0, 4>(pMaxFollowingError)) \
    X(SetMaxProfileVelocity, Drive2, 0x200022, CodeLast, \
      ((DWORD, MaxProfileVelocity)), \
      In<0, 4>(MaxProfileVelocity)) \
    X(GetMaxProfileVelocity, Drive2, 0x200023, CodeLast, \
      ((DWORD*, pMaxProfileVelocity)), \
      Out<0, 4>(pMaxProfileVelocity)) \
    X(SetMaxAcceleration, Drive2, 0x200024, CodeLast, \
      ((DWORD, MaxAcceleration)), \
      In<0, 4>(MaxAcceleration)) \
    X(GetMaxAcceleration, Drive2, 0x200025, CodeLast, \
      ((DWORD*, pMaxAcceleration)), \
      Out<0, 4>(pMaxAcceleration)) \
    X(SetPositionRegulatorGain, Drive2, 0x200001, CodeLast, \
      ((WORD, P), (WORD, I), (WORD, D)), \
      In<0, 2>(P), In<1, 2>(I), In<2, 2>(D)) \
    X(GetPositionRegulatorGain, Drive2, 0x200002, CodeLast, \
      ((WORD*, pP), (WORD*, pI), (WORD*, pD)), \
      Out<0, 2>(pP), Out<1, 2>(pI), Out<2, 2>(pD)) \
    X(SetPositionRegulatorFeedForward, Drive2, 0x200003, CodeLast, \
      ((WORD, VelocityFeedForward), (WORD, AccelerationFeedForward)), \
      In<0, 2>(VelocityFeedForward), In<1, 2>(AccelerationFeedForward)) \
    X(GetPositionRegulatorFeedForward, Drive2, 0x200004, CodeLast, \
      ((WORD*, pVelocityFeedForward), (WORD*, pAccelerationFeedForward)), \
      Out<0, 2>(pVelocityFeedForward), Out<1, 2>(pAccelerationFeedForward)) \
    X(SetVelocityRegulatorGain, Drive2, 0x200010, CodeLast, \
      ((WORD, P), (WORD, I)), \
      In<0, 2>(P), In<1, 2>(I)) \
    X(GetVelocityRegulatorGain, Drive2, 0x200011, CodeLast, \
      ((WORD*, pP), (WORD*, pI)), \
      Out<0, 2>(pP), Out<1, 2>(pI)) \
    X(SetVelocityRegulatorFeedForward, Drive2, 0x200012, CodeLast, \
      ((WORD, VelocityFeedForward), (WORD, AccelerationFeedForward)), \
      In<0, 2>(VelocityFeedForward), In<1, 2>(AccelerationFeedForward)) \
    X(GetVelocityRegulatorFeedForward, Drive2, 0x200013, CodeLast, \
      ((WORD*, pVelocityFeedForward), (WORD*, pAccelerationFeedForward)), \
      Out<0, 2>(pVelocityFeedForward), Out<1, 2>(pAccelerationFeedForward)) \
    X(SetCurrentRegulatorGain, Drive2, 0x200015, CodeLast, \
      ((WORD, P), (WORD, I)), \
      In<0, 2>(P), In<1, 2>(I)) \
    X(GetCurrentRegulatorGain, Drive2, 0x200016, CodeLast, \
      ((WORD*, pP), (WORD*, pI)), \
      Out<0, 2>(pP), Out<1, 2>(pI)) \
    X(DigitalInputConfiguration, InputsOutputs, 0x200070, CodeLast, \
      ((WORD, InputNb), (WORD, Configuration), (BOOL, Mask), (BOOL, Polarity), (BOOL, ExecutionMask)), \
      In<0, 2>(InputNb), In<1, 2>(Configuration), In<2, 4>(Mask), In<3, 4>(Polarity), \
      In<4, 4>(ExecutionMask)) \
    X(DigitalOutputConfiguration, InputsOutputs, 0x200071, CodeLast, \
      ((WORD, OutputNb), (WORD, Configuration), (BOOL, State), (BOOL, Mask), (BOOL, Polarity)), \
      In<0, 2>(OutputNb), In<1, 2>(Configuration), In<2, 4>(State), In<3, 4>(Mask), In<4, 4>(Polarity)) \
    X(AnalogInputConfiguration, InputsOutputs, 0x200072, CodeLast, \
      ((WORD, InputNb), (WORD, Configuration), (BOOL, ExecutionMask)), \
      In<0, 2>(InputNb), In<1, 2>(Configuration), In<2, 4>(ExecutionMask)) \
    X(SetVelocityUnits, Drive2, 0x200026, CodeLast, \
      ((BYTE, VelocityDimensionIndex), (int8_t, VelocityNotationIndex)), \
      In<0, 1>(VelocityDimensionIndex), In<1, 1>(VelocityNotationIndex)) \
    X(GetVelocityUnits, Drive2, 0x200027, CodeLast, \
      ((BYTE*, pVelocityDimension), (BYTE*, pVelocityNotation)), \
      Out<0, 1>(pVelocityDimension), Out<1, 1>(pVelocityNotation)) \
    /* ---- State machine and actual values */ \
    X(ResetDevice, Common, 0x10, CodeLast, \
      (), \
      In<0, 4>(BOOL{TRUE})) \
    X(SetEnableState, Drive2, 0x200177, CodeLast, \
      ()) \
    X(SetDisableState, Drive2, 0x200176, CodeLast, \
      ()) \
    X(SetQuickStopState, Drive2, 0x200179, CodeLast, \
      ()) \
    X(ClearFault, Drive2, 0x200170, CodeLast, \
      ()) \
    X(GetEnableState, Drive2, 0x200172, CodeLast, \
      ((BOOL*, pIsEnabled)), \
      Out<0, 4>(pIsEnabled)) \
    X(GetDisableState, Drive2, 0x200171, CodeLast, \
      ((BOOL*, pIsDisabled)), \
      Out<0, 4>(pIsDisabled)) \
    X(GetQuickStopState, Drive2, 0x200175, CodeLast, \
      ((BOOL*, pIsQuickStopped)), \
      Out<0, 4>(pIsQuickStopped)) \
    X(GetFaultState, Drive2, 0x200173, CodeLast, \
      ((BOOL*, pIsInFault)), \
      Out<0, 4>(pIsInFault)) \
    X(GetMovementState, Drive2, 0x200101, CodeLast, \
      ((BOOL*, pTargetReached)), \
      Out<0, 4>(pTargetReached)) \
    X(GetPositionIs, Drive2, 0x200102, CodeLast, \
      ((int32_t*, pPositionIs)), \
      Out<0, 4>(pPositionIs)) \
    X(GetVelocityIs, Drive2, 0x200103, CodeLast, \
      ((int32_t*, pVelocityIs)), \
      Out<0, 4>(pVelocityIs)) \
    X(GetVelocityIsAveraged, Drive2, 0x200104, CodeLast, \
      ((int32_t*, pVelocityIsAveraged)), \
      Out<0, 4>(pVelocityIsAveraged)) \
    X(GetCurrentIs, Drive2, 0x200100, CodeLast, \
      ((int16_t*, pCurrentIs)), \
      Out<0, 2>(pCurrentIs)) \
    X(GetCurrentIsAveraged, Drive2, 0x200105, CodeLast, \
      ((int16_t*, pCurrentIsAveraged)), \
      Out<0, 2>(pCurrentIsAveraged)) \
    /* ---- Operation modes and motion */ \
    X(ActivateProfilePositionMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_PROFILE_POSITION})) \
    X(ActivateProfileVelocityMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_PROFILE_VELOCITY})) \
    X(ActivateHomingMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_HOMING})) \
    X(ActivateInterpolatedPositionMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_INTERPOLATED_POSITION})) \
    X(ActivatePositionMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_POSITION})) \
    X(ActivateVelocityMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_VELOCITY})) \
    X(ActivateCurrentMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_CURRENT})) \
    X(ActivateMasterEncoderMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_MASTER_ENCODER})) \
    X(ActivateStepDirectionMode, Drive2, 0x200178, CodeLast, \
      (), \
      In<0, 1>(int8_t{ZUNAPCMD_MODE_STEP_DIRECTION})) \
    X(SetOperationMode, Drive2, 0x200178, CodeLast, \
      ((int8_t, Mode)), \
      In<0, 1>(Mode)) \
    X(GetOperationMode, Drive2, 0x200174, CodeLast, \
      ((int8_t*, pMode)), \
      Out<0, 1>(pMode)) \
    X(SetPositionProfile, Drive2, 0x200124, CodeLast, \
      ((DWORD, ProfileVelocity), (DWORD, ProfileAcceleration), (DWORD, ProfileDeceleration)), \
      In<0, 4>(ProfileVelocity), In<1, 4>(ProfileAcceleration), In<2, 4>(ProfileDeceleration)) \
    X(GetPositionProfile, Drive2, 0x200120, CodeLast, \
      ((DWORD*, pProfileVelocity), (DWORD*, pProfileAcceleration), (DWORD*, pProfileDeceleration)), \
      Out<0, 4>(pProfileVelocity), Out<1, 4>(pProfileAcceleration), Out<2, 4>(pProfileDeceleration)) \
    X(GetTargetPosition, Drive2, 0x200121, CodeLast, \
      ((int32_t*, pTargetPosition)), \
      Out<0, 4>(pTargetPosition)) \
    X(HaltPositionMovement, Drive2, 0x200122, CodeLast, \
      ()) \
    X(EnablePositionWindow, Drive2, 0x200125, CodeLast, \
      ((DWORD, PositionWindow), (WORD, PositionWindowTime)), \
      In<0, 4>(PositionWindow), In<1, 2>(PositionWindowTime)) \
    X(DisablePositionWindow, Drive2, 0x200126, CodeLast, \
      ()) \
    X(SetVelocityProfile, Drive2, 0x200134, CodeLast, \
      ((DWORD, ProfileAcceleration), (DWORD, ProfileDeceleration)), \
      In<0, 4>(ProfileAcceleration), In<1, 4>(ProfileDeceleration)) \
    X(GetVelocityProfile, Drive2, 0x200131, CodeLast, \
      ((DWORD*, pProfileAcceleration), (DWORD*, pProfileDeceleration)), \
      Out<0, 4>(pProfileAcceleration), Out<1, 4>(pProfileDeceleration)) \
    X(GetTargetVelocity, Drive2, 0x200130, CodeLast, \
      ((int32_t*, pTargetVelocity)), \
      Out<0, 4>(pTargetVelocity)) \
    X(HaltVelocityMovement, Drive2, 0x200132, CodeLast, \
      ()) \
    X(EnableVelocityWindow, Drive2, 0x200135, CodeLast, \
      ((DWORD, VelocityWindow), (WORD, VelocityWindowTime)), \
      In<0, 4>(VelocityWindow), In<1, 2>(VelocityWindowTime)) \
    X(DisableVelocityWindow, Drive2, 0x200136, CodeLast, \
      ()) \
    X(SetHomingParameter, Drive2, 0x200062, CodeLast, \
      ((DWORD, HomingAcceleration), (DWORD, SpeedSwitch), (DWORD, SpeedIndex), (int32_t, HomeOffset), \
       (WORD, CurrentThreshold), (int32_t, HomePosition)), \
      In<0, 4>(HomingAcceleration), In<1, 4>(SpeedSwitch), In<2, 4>(SpeedIndex), In<3, 4>(HomeOffset), \
      In<4, 2>(CurrentThreshold), In<5, 4>(HomePosition)) \
    X(GetHomingParameter, Drive2, 0x200061, CodeLast, \
      ((DWORD*, pHomingAcceleration), (DWORD*, pSpeedSwitch), (DWORD*, pSpeedIndex), \
       (int32_t*, pHomeOffset), (WORD*, pCurrentThreshold), (int32_t*, pHomePosition)), \
      Out<0, 4>(pHomingAcceleration), Out<1, 4>(pSpeedSwitch), Out<2, 4>(pSpeedIndex), \
      Out<3, 4>(pHomeOffset), Out<4, 2>(pCurrentThreshold), Out<5, 4>(pHomePosition)) \
    X(FindHome, Drive2, 0x200060, CodeLast, \
      ((int8_t, HomingMethod)), \
      In<0, 1>(HomingMethod)) \
    X(StopHoming, Drive2, 0x200063, CodeLast, \
      ()) \
    X(GetHomingState, Drive2, 0x200065, CodeLast, \
      ((BOOL*, pHomingAttained), (BOOL*, pHomingError)), \
      Out<0, 4>(pHomingAttained), Out<1, 4>(pHomingError)) \
    X(SetIpmBufferParameter, Drive2, 0x200140, CodeLast, \
      ((WORD, UnderflowWarningLimit), (WORD, OverflowWarningLimit)), \
      In<0, 2>(UnderflowWarningLimit), In<1, 2>(OverflowWarningLimit)) \
    X(GetIpmBufferParameter, Drive2, 0x200141, CodeLast, \
      ((WORD*, pUnderflowWarningLimit), (WORD*, pOverflowWarningLimit), (DWORD*, pMaxBufferSize)), \
      Out<0, 2>(pUnderflowWarningLimit), Out<1, 2>(pOverflowWarningLimit), Out<2, 4>(pMaxBufferSize)) \
    X(ClearIpmBuffer, Drive2, 0x200142, CodeLast, \
      ()) \
    X(GetFreeIpmBufferSize, Drive2, 0x200143, CodeLast, \
      ((DWORD*, pBufferSize)), \
      Out<0, 4>(pBufferSize)) \
    X(AddPvtValueToIpmBuffer, Drive2, 0x200144, CodeLast, \
      ((DWORD, Position), (DWORD, Velocity), (BYTE, Time)), \
      In<0, 4>(Position), In<1, 4>(Velocity), In<2, 1>(Time)) \
    X(StopIpmTrajectory, Drive2, 0x200146, CodeLast, \
      ()) \
    X(GetIpmStatus, Drive2, 0x200147, CodeLast, \
      ((BOOL*, pTrajectoryRunning), (BOOL*, pIsUnderflowWarning), (BOOL*, pIsOverflowWarning), \
       (BOOL*, pIsVelocityWarning), (BOOL*, pIsAccelerationWarning), (BOOL*, pIsUnderflowError), \
       (BOOL*, pIsOverflowError), (BOOL*, pIsVelocityError), (BOOL*, pIsAccelerationError)), \
      Out<0, 4>(pTrajectoryRunning), Out<1, 4>(pIsUnderflowWarning), Out<2, 4>(pIsOverflowWarning), \
      Out<3, 4>(pIsVelocityWarning), Out<4, 4>(pIsAccelerationWarning), Out<5, 4>(pIsUnderflowError), \
      Out<6, 4>(pIsOverflowError), Out<7, 4>(pIsVelocityError), Out<8, 4>(pIsAccelerationError)) \
    X(SetPositionMust, Drive2, 0x200111, CodeLast, \
      ((int32_t, PositionMust)), \
      In<0, 4>(PositionMust)) \
    X(GetPositionMust, Drive2, 0x200110, CodeLast, \
      ((int32_t*, pPositionMust)), \
      Out<0, 4>(pPositionMust)) \
    X(ActivateAnalogPositionSetpoint, Drive2, 0x200112, CodeLast, \
      ((WORD, AnalogInputNumber), (float, Scaling), (int32_t, Offset)), \
      In<0, 2>(AnalogInputNumber), In<1, 4>(Scaling), In<2, 4>(Offset)) \
    X(DeactivateAnalogPositionSetpoint, Drive2, 0x200113, CodeLast, \
      ((WORD, AnalogInputNumber)), \
      In<0, 2>(AnalogInputNumber)) \
    X(EnableAnalogPositionSetpoint, Drive2, 0x200114, CodeLast, \
      ()) \
    X(DisableAnalogPositionSetpoint, Drive2, 0x200115, CodeLast, \
      ()) \
    X(SetVelocityMust, Drive2, 0x200201, CodeLast, \
      ((int32_t, VelocityMust)), \
      In<0, 4>(VelocityMust)) \
    X(GetVelocityMust, Drive2, 0x200200, CodeLast, \
      ((int32_t*, pVelocityMust)), \
      Out<0, 4>(pVelocityMust)) \
    X(ActivateAnalogVelocitySetpoint, Drive2, 0x200202, CodeLast, \
      ((WORD, AnalogInputNumber), (float, Scaling), (int32_t, Offset)), \
      In<0, 2>(AnalogInputNumber), In<1, 4>(Scaling), In<2, 4>(Offset)) \
    X(DeactivateAnalogVelocitySetpoint, Drive2, 0x200203, CodeLast, \
      ((WORD, AnalogInputNumber)), \
      In<0, 2>(AnalogInputNumber)) \
    X(EnableAnalogVelocitySetpoint, Drive2, 0x200204, CodeLast, \
      ()) \
    X(DisableAnalogVelocitySetpoint, Drive2, 0x200205, CodeLast, \
      ()) \
    X(SetCurrentMust, Drive2, 0x200051, CodeLast, \
      ((int16_t, CurrentMust)), \
      In<0, 2>(CurrentMust)) \
    X(GetCurrentMust, Drive2, 0x200050, CodeLast, \
      ((int16_t*, pCurrentMust)), \
      Out<0, 2>(pCurrentMust)) \
    X(ActivateAnalogCurrentSetpoint, Drive2, 0x200052, CodeLast, \
      ((WORD, AnalogInputNumber), (float, Scaling), (int16_t, Offset)), \
      In<0, 2>(AnalogInputNumber), In<1, 4>(Scaling), In<2, 2>(Offset)) \
    X(DeactivateAnalogCurrentSetpoint, Drive2, 0x200053, CodeLast, \
      ((WORD, AnalogInputNumber)), \
      In<0, 2>(AnalogInputNumber)) \
    X(EnableAnalogCurrentSetpoint, Drive2, 0x200054, CodeLast, \
      ()) \
    X(DisableAnalogCurrentSetpoint, Drive2, 0x200055, CodeLast, \
      ()) \
    X(SetMasterEncoderParameter, Drive2, 0x200150, CodeLast, \
      ((WORD, ScalingNumerator), (WORD, ScalingDenominator), (BYTE, Polarity), (DWORD, MaxVelocity), \
       (DWORD, MaxAcceleration)), \
      In<0, 2>(ScalingNumerator), In<1, 2>(ScalingDenominator), In<2, 1>(Polarity), \
      In<3, 4>(MaxVelocity), In<4, 4>(MaxAcceleration)) \
    X(GetMasterEncoderParameter, Drive2, 0x200151, CodeLast, \
      ((WORD*, pScalingNumerator), (WORD*, pScalingDenominator), (BYTE*, pPolarity), \
       (DWORD*, pMaxVelocity), (DWORD*, pMaxAcceleration)), \
      Out<0, 2>(pScalingNumerator), Out<1, 2>(pScalingDenominator), Out<2, 1>(pPolarity), \
      Out<3, 4>(pMaxVelocity), Out<4, 4>(pMaxAcceleration)) \
    X(SetStepDirectionParameter, Drive2, 0x200160, CodeLast, \
      ((WORD, ScalingNumerator), (WORD, ScalingDenominator), (BYTE, Polarity), (DWORD, MaxVelocity), \
       (DWORD, MaxAcceleration)), \
      In<0, 2>(ScalingNumerator), In<1, 2>(ScalingDenominator), In<2, 1>(Polarity), \
      In<3, 4>(MaxVelocity), In<4, 4>(MaxAcceleration)) \
    X(GetStepDirectionParameter, Drive2, 0x200161, CodeLast, \
      ((WORD*, pScalingNumerator), (WORD*, pScalingDenominator), (BYTE*, pPolarity), \
       (DWORD*, pMaxVelocity), (DWORD*, pMaxAcceleration)), \
      Out<0, 2>(pScalingNumerator), Out<1, 2>(pScalingDenominator), Out<2, 1>(pPolarity), \
      Out<3, 4>(pMaxVelocity), Out<4, 4>(pMaxAcceleration)) \
    /* ---- Inputs, outputs, position compare and marker */ \
    X(GetAllDigitalInputs, InputsOutputs, 0x200073, CodeLast, \
      ((WORD*, pInputs)), \
      Out<0, 2>(pInputs)) \
    X(GetAllDigitalOutputs, InputsOutputs, 0x200074, CodeLast, \
      ((WORD*, pOutputs)), \
      Out<0, 2>(pOutputs)) \
    X(SetAllDigitalOutputs, InputsOutputs, 0x200076, CodeLast, \
      ((WORD, Outputs)), \
      In<0, 2>(Outputs)) \
    X(GetAnalogInput, InputsOutputs, 0x200075, CodeLast, \
      ((WORD, Number), (WORD*, pAnalog)), \
      In<0, 2>(Number), Out<0, 2>(pAnalog)) \
    X(SetAnalogOutput, InputsOutputs, 0x200077, CodeLast, \
      ((WORD, Number), (WORD, OutputValue)), \
      In<0, 2>(Number), In<1, 2>(OutputValue)) \
    X(SetPositionCompareParameter, Drive2, 0x200080, CodeLast, \
      ((BYTE, OperationalMode), (BYTE, IntervalMode), (BYTE, DirectionDependency), \
       (WORD, IntervalWidth), (WORD, IntervalRepetitions), (WORD, PulseWidth)), \
      In<0, 1>(OperationalMode), In<1, 1>(IntervalMode), In<2, 1>(DirectionDependency), \
      In<3, 2>(IntervalWidth), In<4, 2>(IntervalRepetitions), In<5, 2>(PulseWidth)) \
    X(GetPositionCompareParameter, Drive2, 0x200081, CodeLast, \
      ((BYTE*, pOperationalMode), (BYTE*, pIntervalMode), (BYTE*, pDirectionDependency), \
       (WORD*, pIntervalWidth), (WORD*, pIntervalRepetitions), (WORD*, pPulseWidth)), \
      Out<0, 1>(pOperationalMode), Out<1, 1>(pIntervalMode), Out<2, 1>(pDirectionDependency), \
      Out<3, 2>(pIntervalWidth), Out<4, 2>(pIntervalRepetitions), Out<5, 2>(pPulseWidth)) \
    X(ActivatePositionCompare, Drive2, 0x200082, CodeLast, \
      ((WORD, Number), (BOOL, Polarity)), \
      In<0, 2>(Number), In<1, 4>(Polarity)) \
    X(DeactivatePositionCompare, Drive2, 0x200083, CodeLast, \
      ((WORD, Number)), \
      In<0, 2>(Number)) \
    X(EnablePositionCompare, Drive2, 0x200084, CodeLast, \
      ()) \
    X(DisablePositionCompare, Drive2, 0x200085, CodeLast, \
      ()) \
    X(SetPositionCompareReferencePosition, Drive2, 0x200086, CodeLast, \
      ((int32_t, ReferencePosition)), \
      In<0, 4>(ReferencePosition)) \
    X(SetPositionMarkerParameter, Drive2, 0x200090, CodeLast, \
      ((BYTE, PositionMarkerEdgeType), (BYTE, PositionMarkerMode)), \
      In<0, 1>(PositionMarkerEdgeType), In<1, 1>(PositionMarkerMode)) \
    X(GetPositionMarkerParameter, Drive2, 0x200091, CodeLast, \
      ((BYTE*, pPositionMarkerEdgeType), (BYTE*, pPositionMarkerMode)), \
      Out<0, 1>(pPositionMarkerEdgeType), Out<1, 1>(pPositionMarkerMode)) \
    X(ActivatePositionMarker, Drive2, 0x200092, CodeLast, \
      ((WORD, Number), (BOOL, Polarity)), \
      In<0, 2>(Number), In<1, 4>(Polarity)) \
    X(DeactivatePositionMarker, Drive2, 0x200093, CodeLast, \
      ((WORD, Number)), \
      In<0, 2>(Number)) \
    X(ReadPositionMarkerCounter, Drive2, 0x200094, CodeLast, \
      ((WORD*, pCounter)), \
      Out<0, 2>(pCounter)) \
    X(ReadPositionMarkerCapturedPosition, Drive2, 0x200095, CodeLast, \
      ((WORD, CounterIndex), (int32_t*, pCapturedPosition)), \
      In<0, 2>(CounterIndex), Out<0, 4>(pCapturedPosition)) \
    X(ResetPositionMarkerCounter, Drive2, 0x200096, CodeLast, \
      ()) \
    /* ---- PLC */ \
    X(SetBootupBehavior, Plc2, 0x400001, CodeFirst, \
      ((WORD, ProgramControl)), \
      In<0, 2>(ProgramControl)) \
    X(GetBootupBehavior, Plc2, 0x400002, CodeFirst, \
      ((WORD*, pProgramControl)), \
      Out<0, 2>(pProgramControl)) \
    X(ColdstartPlc, Plc2, 0x400021, CodeFirst, \
      ()) \
    X(WarmstartPlc, Plc2, 0x400022, CodeFirst, \
      ()) \
    X(HotstartPlc, Plc2, 0x400023, CodeFirst, \
      ()) \
    X(StopPlc, Plc2, 0x400024, CodeFirst, \
      ()) \
    X(GetPlcStatus, Plc2, 0x400025, CodeFirst, \
      ((BOOL*, pIsProgramRunning), (BOOL*, pIsProgramAvailable)), \
      Out<0, 4>(pIsProgramRunning), Out<1, 4>(pIsProgramAvailable)) \
    X(ClearPlcProgram, Plc2, 0x400026, CodeFirst, \
      ()) \
    X(InitVariableTable, Plc2, 0x400030, CodeFirst, \
      ((const char*, ProjectPathName)), \
      TextLength<0>(ProjectPathName), TextBytes<1>(ProjectPathName)) \
    X(SetVariable, Plc2, 0x400031, CodeFirst, \
      ((const char*, VariableName), (const void*, pData), (DWORD, NbOfBytesToWrite), \
       (DWORD*, pNbOfBytesWritten)), \
      TextLength<0>(VariableName), TextBytes<1>(VariableName), In<2, 4>(NbOfBytesToWrite), \
      InBytesUpTo<3>(pData, NbOfBytesToWrite, LargestVariableWrite(hDevice, VariableName)), \
      Out<0, 4>(pNbOfBytesWritten)) \
    X(GetVariable, Plc2, 0x400032, CodeFirst, \
      ((const char*, VariableName), (void*, pData), (DWORD, NbOfBytesToRead), (DWORD*, pNbOfBytesRead)), \
      TextLength<0>(VariableName), TextBytes<1>(VariableName), In<2, 4>(NbOfBytesToRead), \
      Out<0, 4>(pNbOfBytesRead), OutBytesRead<1, 0>(pData, NbOfBytesToRead)) \
    X(SetProcessInput, Plc2, 0x400040, CodeFirst, \
      ((WORD, ProcessInputType), (BYTE, ElementNumber), (const void*, pData), \
       (DWORD, NbOfBytesToWrite), (DWORD*, pNbOfBytesWritten)), \
      In<0, 2>(ProcessInputType), In<1, 1>(ElementNumber), In<2, 4>(NbOfBytesToWrite), \
      InBytesUpTo<3>(pData, NbOfBytesToWrite, ProcessValueWidth(ProcessInputType)), \
      Out<0, 4>(pNbOfBytesWritten)) \
    X(GetProcessOutput, Plc2, 0x400041, CodeFirst, \
      ((WORD, ProcessOutputType), (BYTE, ElementNumber), (void*, pData), (DWORD, NbOfBytesToRead), \
       (DWORD*, pNbOfBytesRead)), \
      In<0, 2>(ProcessOutputType), In<1, 1>(ElementNumber), In<2, 4>(NbOfBytesToRead), \
      Out<0, 4>(pNbOfBytesRead), OutBytesRead<1, 0>(pData, NbOfBytesToRead)) \
    X(SetProcessInputBit, Plc2, 0x400042, CodeFirst, \
      ((WORD, ProcessInputType), (BYTE, ElementNumber), (BYTE, BitNumber), (BYTE, BitState)), \
      In<0, 2>(ProcessInputType), In<1, 1>(ElementNumber), In<2, 1>(BitNumber), In<3, 1>(BitState)) \
    X(GetProcessOutputBit, Plc2, 0x400043, CodeFirst, \
      ((WORD, ProcessOutputType), (BYTE, ElementNumber), (BYTE, BitNumber), (BYTE*, pBitState)), \
      In<0, 2>(ProcessOutputType), In<1, 1>(ElementNumber), In<2, 1>(BitNumber), Out<0, 1>(pBitState)) \
    X(SetProcessInputImage, Plc2, 0x400050, CodeFirst, \
      ((const void*, pData)), \
      In<0, 4>(kProcessImageStart), In<1, 4>(kProcessImageSize), InBytes<2>(pData, kProcessImageSize)) \
    X(GetProcessOutputImage, Plc2, 0x400051, CodeFirst, \
      ((void*, pData)), \
      In<0, 4>(kProcessImageStart), In<1, 4>(kProcessImageSize), OutBytes<0>(pData, kProcessImageSize)) \
    /* ---- Object access, version and device errors */ \
    X(GetObject, CanOpen, 0x10001, CodeLast, \
      ((WORD, ObjectIndex), (BYTE, ObjectSubIndex), (void*, pData), (DWORD, NbOfBytesToRead), \
       (DWORD*, pNbOfBytesRead)), \
      In<0, 2>(ObjectIndex), In<1, 1>(ObjectSubIndex), In<2, 4>(NbOfBytesToRead), \
      OutBytesRead<0, 1>(pData, NbOfBytesToRead), Out<1, 4>(pNbOfBytesRead)) \
    X(SetObject, CanOpen, 0x10002, CodeLast, \
      ((WORD, ObjectIndex), (BYTE, ObjectSubIndex), (const void*, pData), (DWORD, NbOfBytesToWrite), \
       (DWORD*, pNbOfBytesWritten)), \
      In<0, 2>(ObjectIndex), In<1, 1>(ObjectSubIndex), InBytesInPlace<2>(pData, NbOfBytesToWrite), \
      In<3, 4>(NbOfBytesToWrite), Out<0, 4>(pNbOfBytesWritten)) \
    X(Restore, CanOpen, 0x10003, CodeLast, \
      ()) \
    X(Store, CanOpen, 0x10004, CodeLast, \
      ()) \
    X(GetVersion, Common, 0x21, CodeLast, \
      ((WORD*, pHardwareVersion), (WORD*, pSoftwareVersion), (WORD*, pApplicationNumber), \
       (WORD*, pApplicationVersion)), \
      Out<0, 2>(pHardwareVersion), Out<1, 2>(pSoftwareVersion), Out<2, 2>(pApplicationNumber), \
      Out<3, 2>(pApplicationVersion)) \
    X(GetNbOfDeviceErrors, Common, 0x12, CodeLast, \
      ((BYTE*, pNbOfDeviceError)), \
      Out<0, 1>(pNbOfDeviceError)) \
    X(GetDeviceErrorCode, Common, 0x13, CodeLast, \
      ((BYTE, ErrorNumber), (DWORD*, pDeviceErrorCode)), \
      In<0, 1>(ErrorNumber), Out<0, 4>(pDeviceErrorCode)) \
    X(ClearDeviceErrors, Common, 0x11, CodeLast, \
      ())
