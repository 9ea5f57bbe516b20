#pragma once
// The configuration commands of the drives, written once over the shared object access: the
// regulator gains and feed-forwards, the limits, the velocity and current units, the motor data,
// the position sensors and the setting values of the current and velocity modes. The drives of
// both generations keep them in the same objects, so the rows below serve every family's table;
// a family lists the commands it has. Values pass through unchanged; the drive refuses what it
// does not take.
//
// Each sensor's polarity is one bit of the polarity word 0x2210:04; a setter changes its own bit
// by a read-modify-write of the word and keeps the others as read.

#include "virtual/HandlerCourse.h"

namespace DriveConfigurationHandlers
{
// Object rows: object, its bytes, (return) parameter, its bytes[, signed]. The parameters of a
// setter and the return parameters of its getter stand at the same places, so one row list
// serves both. Signed rows tell the families that want it that the written value is signed.

// "P", "I", "D" of the position regulator; "P", "I" of the velocity and current regulators.
inline constexpr SObjectValue k_PositionRegulatorGain[] = {
    {0x60FB, 0x01, 2, 0, 2}, {0x60FB, 0x02, 2, 1, 2}, {0x60FB, 0x03, 2, 2, 2}};
inline constexpr SObjectValue k_VelocityRegulatorGain[] = {{0x60F9, 0x01, 2, 0, 2},
                                                           {0x60F9, 0x02, 2, 1, 2}};
inline constexpr SObjectValue k_CurrentRegulatorGain[] = {{0x60F6, 0x01, 2, 0, 2},
                                                          {0x60F6, 0x02, 2, 1, 2}};
// "velocityFeedForward", "accelerationFeedForward".
inline constexpr SObjectValue k_PositionRegulatorFeedForward[] = {{0x60FB, 0x04, 2, 0, 2},
                                                                  {0x60FB, 0x05, 2, 1, 2}};
inline constexpr SObjectValue k_VelocityRegulatorFeedForward[] = {{0x60F9, 0x04, 2, 0, 2},
                                                                  {0x60F9, 0x05, 2, 1, 2}};

inline constexpr SObjectValue k_MaxFollowingError[] = {{0x6065, 0x00, 4, 0, 4}};
inline constexpr SObjectValue k_MaxProfileVelocity[] = {{0x607F, 0x00, 4, 0, 4}};
inline constexpr SObjectValue k_MaxAcceleration[] = {{0x60C5, 0x00, 4, 0, 4}};

// The dimension index, then the notation index: set as INTEGER8, returned as the same byte
// unsigned (-3 comes back as 253).
inline constexpr SObjectValue k_VelocityUnits[] = {{0x608C, 0x00, 1, 0, 1},
                                                   {0x608B, 0x00, 1, 1, 1, TRUE}};
inline constexpr SObjectValue k_CurrentUnit[] = {{0x20AC, 0x00, 4, 0, 4}};

// "motorType", "continuousCurrent", "peakCurrent", "polePair", "thermalTimeConstant".
inline constexpr SObjectValue k_MotorParameter[] = {{0x6402, 0x00, 2, 0, 2},
                                                    {0x6410, 0x01, 2, 1, 2},
                                                    {0x6410, 0x02, 2, 2, 2},
                                                    {0x6410, 0x03, 1, 3, 1},
                                                    {0x6410, 0x05, 2, 4, 2}};
inline constexpr SObjectValue k_MotorType[] = {{0x6402, 0x00, 2, 0, 2}};
// "nominalCurrent", "maxOutputCurrent", "thermalTimeConstant"; the motor type stays.
inline constexpr SObjectValue k_DcMotorParameter[] = {
    {0x6410, 0x01, 2, 0, 2}, {0x6410, 0x02, 2, 1, 2}, {0x6410, 0x05, 2, 2, 2}};
// The same and "nbOfPolePairs", which goes last, after the thermal time constant.
inline constexpr SObjectValue k_EcMotorParameter[] = {{0x6410, 0x01, 2, 0, 2},
                                                      {0x6410, 0x02, 2, 1, 2},
                                                      {0x6410, 0x05, 2, 2, 2},
                                                      {0x6410, 0x03, 1, 3, 1}};

// "counts" and "positionSensorType": the encoder counts as two bytes of 0x2210:01, which the
// incremental encoder's resolution reaches as four.
inline constexpr SObjectValue k_EncoderParameter[] = {{0x2210, 0x01, 2, 0, 2},
                                                      {0x2210, 0x02, 2, 1, 2}};
inline constexpr SObjectValue k_SensorType[] = {{0x2210, 0x02, 2, 0, 2}};

// The setting values of the current and velocity modes.
inline constexpr SObjectValue k_CurrentMust[] = {{0x2030, 0x00, 2, 0, 2, TRUE}};
inline constexpr SObjectValue k_VelocityMust[] = {{0x206B, 0x00, 4, 0, 4, TRUE}};

// The polarity bits of the polarity word.
inline constexpr SObjectBits k_IncEncoderPolarity = {0x2210, 0x04, 2, 0x0001};
inline constexpr SObjectBits k_HallSensorPolarity = {0x2210, 0x04, 2, 0x0002};
inline constexpr SObjectBits k_SsiAbsEncoderPolarity = {0x2210, 0x04, 2, 0x0004};

// "SetIncEncoderParameter": 0 encoderResolution (four bytes to 0x2210:01), 1 invertedPolarity.
// "GetIncEncoderParameter" returns them.
BOOL SetIncEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call);
BOOL GetIncEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                            const SDeviceCall& call);
// "SetSsiAbsEncoderParameter": 0 dataRate, 1 nbOfMultiTurnDataBits, 2 nbOfSingleTurnDataBits
// (each bit count contributes its low byte to the data bits word: multi-turn high, single-turn
// low), 3 invertedPolarity. "GetSsiAbsEncoderParameter" returns them.
BOOL SetSsiAbsEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call);
BOOL GetSsiAbsEncoderParameter(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                               const SDeviceCall& call);
} // namespace DriveConfigurationHandlers
