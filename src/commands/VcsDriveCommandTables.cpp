/*
 * Describes the drive commands as constant data: each row joins two ids with a name, a parameter
 * list and a return parameter list, and the rows are grouped into families. DefineDriveCommand
 * passes the families on with a column and an id, and the column decides which of a row's two ids
 * counts. For example, 0x200010 in column 0 and 0x100005 in column 1 both lead to
 * "SetVelocityRegulatorGain" with P and I. As that pair shows, one id cannot be computed from the
 * other. Rows and named lists are shared, so an edit reaches every class that reads them.
 */
#include "commands/VcsSharedCommandTables.h"

// One row per drive command, written once for both generations: the "DRIVE 2" id, the "DRIVE"
// id, and the definition that both share.
namespace
{
using Parameters = std::initializer_list<ParameterDefinition>;

// A setter takes the list that its getter answers with; a list of more than one parameter is
// written once, before the first family that uses it (the master encoder and the step/direction
// input are set alike).
constexpr Parameters PID_GAINS = {{"P", ODT_UINT16, 100}, {"I", ODT_UINT16, 100}, {"D", ODT_UINT16, 100}};
// Four rows use this list: setter and getter of the velocity regulator and of the current
// regulator, each with an id in both columns. One edit here therefore changes the definition
// behind eight ids. The position regulator has a D gain as well and uses PID_GAINS, so a change
// there does not reach these commands.
constexpr Parameters PI_GAINS = {{"P", ODT_UINT16, 100}, {"I", ODT_UINT16, 100}};
// The position rows that use this list have ids in both columns, the velocity rows only in the
// "DRIVE 2" column. An entry added for the velocity regulator would thus also alter the first
// generation's position commands 0x100003 and 0x100004. Neither entry gives a number after its
// type, so both take what ParameterDefinition supplies by default.
constexpr Parameters FEED_FORWARD = {
    {"velocityFeedForward", ODT_UINT16}, {"accelerationFeedForward", ODT_UINT16}};

// Regulation, limits and units.
constexpr SharedCommandDefinition REGULATION_COMMANDS[] = {
    {{0x200001, 0x100001}, "SetPositionRegulatorGain", PID_GAINS, {}},
    {{0x200002, 0x100002}, "GetPositionRegulatorGain", {}, PID_GAINS},
    {{0x200003, 0x100003}, "SetPositionRegulatorFeedForward", FEED_FORWARD, {}},
    {{0x200004, 0x100004}, "GetPositionRegulatorFeedForward", {}, FEED_FORWARD},
    {{0x200010, 0x100005}, "SetVelocityRegulatorGain", PI_GAINS, {}},
    {{0x200011, 0x100006}, "GetVelocityRegulatorGain", {}, PI_GAINS},
    {{0x200012, NO_COMMAND_ID}, "SetVelocityRegulatorFeedForward", FEED_FORWARD, {}},
    {{0x200013, NO_COMMAND_ID}, "GetVelocityRegulatorFeedForward", {}, FEED_FORWARD},
    {{0x200015, 0x100007}, "SetCurrentRegulatorGain", PI_GAINS, {}},
    {{0x200016, 0x100008}, "GetCurrentRegulatorGain", {}, PI_GAINS},
    {{0x200020, 0x100009}, "SetMaxFollowingError", {{"MaxFollowingError", ODT_UINT32, 2000}}, {}},
    {{0x200021, 0x100010}, "GetMaxFollowingError", {}, {{"MaxFollowingError", ODT_UINT32, 2000}}},
    {{0x200022, 0x100011}, "SetMaxProfileVelocity",
     {{"MaxProfileVelocity", ODT_UINT32, 25000}},
     {}},
    {{0x200023, 0x100012}, "GetMaxProfileVelocity",
     {},
     {{"MaxProfileVelocity", ODT_UINT32, 25000}}},
    {{0x200024, NO_COMMAND_ID}, "SetMaxAcceleration",
     {{"MaxAcceleration", ODT_UINT32, 0xFFFFFFFF}},
     {}},
    {{0x200025, NO_COMMAND_ID}, "GetMaxAcceleration",
     {},
     {{"MaxAcceleration", ODT_UINT32, 0xFFFFFFFF}}},
    {{0x200026, 0x100018}, "SetVelocityUnits",
     {{"velocityDimensionIndex", ODT_UINT8, 0xA4}, {"velocityNotationIndex", ODT_INT8}},
     {}},
    {{0x200027, 0x100019}, "GetVelocityUnits",
     {},
     {{"velocityDimension", ODT_UINT8, 0xA4}, {"velocityNotation", ODT_UINT8}}},
    {{0x200028, NO_COMMAND_ID}, "SetCurrentUnit", {{"currentUnit", ODT_UINT32}}, {}},
    {{0x200029, NO_COMMAND_ID}, "GetCurrentUnit", {}, {{"currentUnit", ODT_UINT32}}},
};

// polePair is the one 8-bit entry among 16-bit ones: by type width the list adds up to 2 + 2 + 2 +
// 1 + 2 = 9 bytes. The motor type also has commands of its own, 0x200032 and 0x200033, whose rows
// repeat the name, the type and the 10 inline. A change to the first entry here has to be repeated
// there if they are to stay alike.
constexpr Parameters MOTOR_PARAMETER = {
    {"motorType", ODT_UINT16, 10}, {"continuousCurrent", ODT_UINT16, 1}, {"peakCurrent", ODT_UINT16, 1},
    {"polePair", ODT_UINT8, 1}, {"thermalTimeConstant", ODT_UINT16, 40}};
// The currents are called nominalCurrent and maxOutputCurrent here but continuousCurrent and
// peakCurrent in MOTOR_PARAMETER, so code that goes by parameter name cannot treat the two lists
// as interchangeable. The motor type is not an entry either; SetMotorType carries it in a separate
// command.
constexpr Parameters DC_MOTOR_PARAMETER = {
    {"nominalCurrent", ODT_UINT16, 1}, {"maxOutputCurrent", ODT_UINT16, 1},
    {"thermalTimeConstant", ODT_UINT16, 40}};
// Starts with the same three entries as DC_MOTOR_PARAMETER and adds the pole pairs at the end, so
// positions 0 to 2 match in both lists. Nothing enforces this: the three are written out twice,
// and an entry inserted into one list shifts its later ones against the other.
constexpr Parameters EC_MOTOR_PARAMETER = {
    {"nominalCurrent", ODT_UINT16, 1}, {"maxOutputCurrent", ODT_UINT16, 1},
    {"thermalTimeConstant", ODT_UINT16, 40}, {"nbOfPolePairs", ODT_UINT8, 1}};

// Motor.
constexpr SharedCommandDefinition MOTOR_COMMANDS[] = {
    {{0x200030, 0x100020}, "GetMotorParameter", {}, MOTOR_PARAMETER},
    {{0x200031, 0x100021}, "SetMotorParameter", MOTOR_PARAMETER, {}},
    {{0x200032, 0x100022}, "SetMotorType", {{"motorType", ODT_UINT16, 10}}, {}},
    {{0x200033, 0x100023}, "GetMotorType", {}, {{"motorType", ODT_UINT16, 10}}},
    {{0x200034, 0x100024}, "SetDcMotorParameter", DC_MOTOR_PARAMETER, {}},
    {{0x200035, 0x100025}, "GetDcMotorParameter", {}, DC_MOTOR_PARAMETER},
    {{0x200036, 0x100026}, "SetEcMotorParameter", EC_MOTOR_PARAMETER, {}},
    {{0x200037, 0x100027}, "GetEcMotorParameter", {}, EC_MOTOR_PARAMETER},
};

// Used only by 0x200040/0x200041 and their first-generation ids 0x100030/0x100031. The second pair
// of rows with the same names writes its single boolean inline, so an edit here does not reach it.
constexpr Parameters ENCODER_PARAMETER = {{"counts", ODT_UINT16, 500}, {"positionSensorType", ODT_UINT16, 1}};
// The resolution is 32 bits wide, against 16 bits for counts in ENCODER_PARAMETER: 100000 fits
// here but not there, where 65535 is the largest value. Both carry the number 500.
constexpr Parameters INC_ENCODER_PARAMETER = {
    {"encoderResolution", ODT_UINT32, 500}, {"invertedPolarity", ODT_BOOLEAN}};
// The data bits are split over two entries, whose numbers 12 and 13 add up to 25. Both rows that
// use the list have NO_COMMAND_ID in the "DRIVE" column, so it can change without touching a
// first-generation command.
constexpr Parameters SSI_ABS_ENCODER_PARAMETER = {
    {"dataRate", ODT_UINT16, 500}, {"nbOfMultiTurnDataBits", ODT_UINT16, 12},
    {"nbOfSingleTurnDataBits", ODT_UINT16, 13}, {"invertedPolarity", ODT_BOOLEAN}};

// Sensor. 0x200046/0x200047 carry the Hall sensor polarity under the names of the encoder
// commands 0x200040/0x200041: within the class only the id tells them apart.
constexpr SharedCommandDefinition SENSOR_COMMANDS[] = {
    {{0x200040, 0x100030}, "SetEncoderParameter", ENCODER_PARAMETER, {}},
    {{0x200041, 0x100031}, "GetEncoderParameter", {}, ENCODER_PARAMETER},
    {{0x200042, 0x100032}, "SetSensorType", {{"sensorType", ODT_UINT16, 1}}, {}},
    {{0x200043, 0x100033}, "GetSensorType", {}, {{"sensorType", ODT_UINT16, 1}}},
    {{0x200044, 0x100034}, "SetIncEncoderParameter", INC_ENCODER_PARAMETER, {}},
    {{0x200045, 0x100035}, "GetIncEncoderParameter", {}, INC_ENCODER_PARAMETER},
    {{0x200046, 0x100036}, "SetEncoderParameter", {{"invertedPolarity", ODT_BOOLEAN}}, {}},
    {{0x200047, 0x100037}, "GetEncoderParameter", {}, {{"invertedPolarity", ODT_BOOLEAN}}},
    {{0x200048, NO_COMMAND_ID}, "SetSsiAbsEncoderParameter", SSI_ABS_ENCODER_PARAMETER, {}},
    {{0x200049, NO_COMMAND_ID}, "GetSsiAbsEncoderParameter", {}, SSI_ABS_ENCODER_PARAMETER},
};

// Digital and analog inputs and outputs.
constexpr SharedCommandDefinition INPUT_OUTPUT_COMMANDS[] = {
    {{0x200070, 0x100070}, "DigitalInputConfiguration",
     {{"inputNb", ODT_UINT16}, {"configuration", ODT_UINT16}, {"mask", ODT_BOOLEAN},
      {"polarity", ODT_BOOLEAN}, {"executionMask", ODT_BOOLEAN}},
     {}},
    {{0x200071, 0x100071}, "DigitalOutputConfiguration",
     {{"outputNb", ODT_UINT16}, {"configuration", ODT_UINT16}, {"state", ODT_BOOLEAN},
      {"mask", ODT_BOOLEAN}, {"polarity", ODT_BOOLEAN}},
     {}},
    {{0x200072, 0x100072}, "AnalogInputConfiguration",
     {{"inputNb", ODT_UINT16}, {"configuration", ODT_UINT16}, {"executionMask", ODT_BOOLEAN}},
     {}},
    {{0x200073, 0x100073}, "GetAllDigitalInputs", {}, {{"inputs", ODT_UINT16}}},
    {{0x200074, 0x100074}, "GetAllDigitalOutputs", {}, {{"outputs", ODT_UINT16}}},
    {{0x200075, 0x100075}, "GetAnalogInput", {{"number", ODT_UINT16}}, {{"analog", ODT_UINT16}}},
    {{0x200076, 0x100076}, "SetAllDigitalOutputs", {{"outputs", ODT_UINT16}}, {}},
    {{0x200077, 0x100077}, "SetAnalogOutput",
     {{"number", ODT_UINT16}, {"outputValue", ODT_UINT16}},
     {}},
};

// Three 8-bit entries come before three 16-bit ones, 3 * 1 + 3 * 2 = 9 bytes by type width. The
// reference position is not among them: SetPositionCompareReferencePosition carries it as a signed
// 32-bit value, and no row of the family reads it back.
constexpr Parameters POSITION_COMPARE_PARAMETER = {
    {"operationalMode", ODT_UINT8}, {"intervalMode", ODT_UINT8}, {"directionDependency", ODT_UINT8},
    {"intervalWidth", ODT_UINT16}, {"intervalRepetitions", ODT_UINT16}, {"pulseWidth", ODT_UINT16}};

// Position compare (second generation only).
constexpr SharedCommandDefinition POSITION_COMPARE_COMMANDS[] = {
    {{0x200080, NO_COMMAND_ID}, "SetPositionCompareParameter", POSITION_COMPARE_PARAMETER, {}},
    {{0x200081, NO_COMMAND_ID}, "GetPositionCompareParameter", {}, POSITION_COMPARE_PARAMETER},
    {{0x200082, NO_COMMAND_ID}, "ActivatePositionCompare",
     {{"number", ODT_UINT16}, {"polarity", ODT_BOOLEAN}},
     {}},
    {{0x200083, NO_COMMAND_ID}, "DeactivatePositionCompare", {{"number", ODT_UINT16}}, {}},
    {{0x200084, NO_COMMAND_ID}, "EnablePositionCompare", {}, {}},
    {{0x200085, NO_COMMAND_ID}, "DisablePositionCompare", {}, {}},
    {{0x200086, NO_COMMAND_ID}, "SetPositionCompareReferencePosition",
     {{"referencePosition", ODT_INT32}},
     {}},
};

// Position marker.
constexpr SharedCommandDefinition POSITION_MARKER_COMMANDS[] = {
    {{0x200090, 0x100090}, "SetPositionMarkerParameter",
     {{"number", ODT_UINT16}, {"positionMarkerEdgeType", ODT_UINT8},
      {"positionMarkerMode", ODT_UINT8, 1}},
     {}},
    {{0x200091, 0x100091}, "GetPositionMarkerParameter",
     {},
     {{"positionMarkerEdgeType", ODT_UINT8}, {"positionMarkerMode", ODT_UINT8, 1}}},
    {{0x200092, 0x100092}, "ActivatePositionMarker",
     {{"number", ODT_UINT16}, {"polarity", ODT_BOOLEAN}},
     {}},
    {{0x200093, 0x100093}, "DeactivatePositionMarker", {{"number", ODT_UINT16}}, {}},
    {{0x200094, 0x100094}, "ReadPositionMarkerCounter", {}, {{"counter", ODT_UINT16}}},
    {{0x200095, 0x100095}, "ReadPositionMarkerCapturedPosition",
     {{"counterIndex", ODT_UINT16}},
     {{"capturedPosition", ODT_INT32}}},
    {{0x200096, 0x100096}, "ResetPositionMarkerCounter", {}, {}},
};

// Serial number and base sector version.
constexpr SharedCommandDefinition DRIVE_IDENTIFICATION_COMMANDS[] = {
    {{0x200220, 0x100220}, "GetBaseSectorVersion", {}, {{"baseSectorVersion", ODT_UINT16}}},
    {{0x200221, 0x100221}, "GetSerialNumber", {}, {{"serialNumber", ODT_UINT64}}},
};

// Current mode.
constexpr SharedCommandDefinition CURRENT_MODE_COMMANDS[] = {
    {{0x200050, 0x100040}, "GetCurrentMust", {}, {{"currentMust", ODT_INT16}}},
    {{0x200051, 0x100041}, "SetCurrentMust", {{"currentMust", ODT_INT16}}, {}},
    {{0x200052, NO_COMMAND_ID}, "ActivateAnalogCurrentSetpoint",
     {{"analogInputNumber", ODT_UINT16}, {"scaling", ODT_FLOAT}, {"offset", ODT_INT16}},
     {}},
    {{0x200053, NO_COMMAND_ID}, "DeactivateAnalogCurrentSetpoint",
     {{"analogInputNumber", ODT_UINT16}},
     {}},
    {{0x200054, NO_COMMAND_ID}, "EnableAnalogCurrentSetpoint", {}, {}},
    {{0x200055, NO_COMMAND_ID}, "DisableAnalogCurrentSetpoint", {}, {}},
};

// homeOffset and homePosition are signed, so they can lie on either side of zero, while the
// acceleration and the speeds are unsigned. The homing method is left out because FindHome takes
// it as its own parameter. homePosition occurs again, inline, in DefinePosition, which needs its
// own edit if the name or type changes. In this family the getter has the lower id, 0x200061
// before 0x200062, the reverse of the regulator gains, so an id does not tell whether a command
// reads or writes.
constexpr Parameters HOMING_PARAMETER = {
    {"homingAcceleration", ODT_UINT32}, {"speedSwitch", ODT_UINT32}, {"speedIndex", ODT_UINT32},
    {"homeOffset", ODT_INT32}, {"currentThreshold", ODT_UINT16}, {"homePosition", ODT_INT32}};

// Homing mode.
constexpr SharedCommandDefinition HOMING_MODE_COMMANDS[] = {
    {{0x200060, 0x100060}, "FindHome", {{"homingMethod", ODT_INT8}}, {}},
    {{0x200061, 0x100061}, "GetHomingParameter", {}, HOMING_PARAMETER},
    {{0x200062, 0x100062}, "SetHomingParameter", HOMING_PARAMETER, {}},
    {{0x200063, 0x100063}, "StopHoming", {}, {}},
    {{0x200064, 0x100064}, "DefinePosition", {{"homePosition", ODT_INT32}}, {}},
    {{0x200065, 0x100065}, "GetHomingState",
     {},
     {{"homingAttained", ODT_BOOLEAN}, {"homingError", ODT_BOOLEAN}}},
};

// Motion info.
constexpr SharedCommandDefinition MOTION_INFO_COMMANDS[] = {
    {{0x200100, 0x100100}, "GetCurrentIs", {}, {{"currentIs", ODT_INT16}}},
    {{0x200101, 0x100101}, "GetMovementState", {}, {{"targetReached", ODT_BOOLEAN}}},
    {{0x200102, 0x100102}, "GetPositionIs", {}, {{"positionIs", ODT_INT32}}},
    {{0x200103, 0x100103}, "GetVelocityIs", {}, {{"velocityIs", ODT_INT32}}},
    {{0x200104, 0x100104}, "GetVelocityIsAveraged", {}, {{"VelocityIsAveraged", ODT_INT32}}},
    {{0x200105, 0x100105}, "GetCurrentIsAveraged", {}, {{"CurrentIsAveraged", ODT_INT16}}},
};

// Position mode.
constexpr SharedCommandDefinition POSITION_MODE_COMMANDS[] = {
    {{0x200110, 0x100110}, "GetPositionMust", {}, {{"positionMust", ODT_INT32}}},
    {{0x200111, 0x100111}, "SetPositionMust", {{"positionMust", ODT_INT32}}, {}},
    {{0x200112, NO_COMMAND_ID}, "ActivateAnalogPositionSetpoint",
     {{"analogInputNumber", ODT_UINT16}, {"scaling", ODT_FLOAT}, {"offset", ODT_INT32}},
     {}},
    {{0x200113, NO_COMMAND_ID}, "DeactivateAnalogPositionSetpoint",
     {{"analogInputNumber", ODT_UINT16}},
     {}},
    {{0x200114, NO_COMMAND_ID}, "EnableAnalogPositionSetpoint", {}, {}},
    {{0x200115, NO_COMMAND_ID}, "DisableAnalogPositionSetpoint", {}, {}},
};

// The target is not part of the profile; MoveToPosition carries it. Acceleration and deceleration
// are separate entries that merely carry the same number, 10000, so changing one leaves the other
// as it is. The getter 0x200120 and the setter 0x200124 are not neighbours, unlike the pairs of
// most lists above.
constexpr Parameters POSITION_PROFILE = {
    {"profileVelocity", ODT_UINT32, 1000}, {"profileAcceleration", ODT_UINT32, 10000},
    {"profileDeceleration", ODT_UINT32, 10000}};

// Profile position mode. The node id of "HaltPositionMovement" is hidden and nobody fills
// it.
constexpr SharedCommandDefinition PROFILE_POSITION_MODE_COMMANDS[] = {
    {{0x200120, 0x100120}, "GetPositionProfile", {}, POSITION_PROFILE},
    {{0x200121, 0x100121}, "GetTargetPosition", {}, {{"targetPosition", ODT_INT32}}},
    {{0x200122, 0x100122}, "HaltPositionMovement", {{"nodeID", ODT_UINT16, 0, true}}, {}},
    {{0x200123, 0x100123}, "MoveToPosition",
     {{"targetPosition", ODT_INT32, 1000}, {"absolute", ODT_BOOLEAN},
      {"immediately", ODT_BOOLEAN, 1}},
     {}},
    {{0x200124, 0x100124}, "SetPositionProfile", POSITION_PROFILE, {}},
    {{0x200125, 0x100125}, "EnablePositionWindow",
     {{"positionWindow", ODT_UINT32, 0xFFFFFFFF}, {"positionWindowTime", ODT_UINT16}},
     {}},
    {{0x200126, 0x100126}, "DisablePositionWindow", {}, {}},
};

// Has the names and types of the last two entries of POSITION_PROFILE but no numbers after the
// types, so replacing one by the other would change the definitions. The velocity is left out
// because MoveWithVelocity carries it as targetVelocity.
constexpr Parameters VELOCITY_PROFILE = {
    {"profileAcceleration", ODT_UINT32}, {"profileDeceleration", ODT_UINT32}};

// Profile velocity mode.
constexpr SharedCommandDefinition PROFILE_VELOCITY_MODE_COMMANDS[] = {
    {{0x200130, 0x100130}, "GetTargetVelocity", {}, {{"targetVelocity", ODT_INT32}}},
    {{0x200131, 0x100131}, "GetVelocityProfile", {}, VELOCITY_PROFILE},
    {{0x200132, 0x100132}, "HaltVelocityMovement", {}, {}},
    {{0x200133, 0x100133}, "MoveWithVelocity", {{"targetVelocity", ODT_INT32}}, {}},
    {{0x200134, 0x100134}, "SetVelocityProfile", VELOCITY_PROFILE, {}},
    {{0x200135, NO_COMMAND_ID}, "EnableVelocityWindow",
     {{"velocityWindow", ODT_UINT32, 0xFFFFFFFF}, {"velocityWindowTime", ODT_UINT16}},
     {}},
    {{0x200136, NO_COMMAND_ID}, "DisableVelocityWindow", {}, {}},
};

// Interpolated position mode (second generation only).
constexpr SharedCommandDefinition INTERPOLATED_POSITION_MODE_COMMANDS[] = {
    {{0x200140, NO_COMMAND_ID}, "SetIpmBufferParameter",
     {{"underflowWarningLimit", ODT_UINT16, 4}, {"overflowWarningLimit", ODT_UINT16, 60}},
     {}},
    {{0x200141, NO_COMMAND_ID}, "GetIpmBufferParameter",
     {},
     {{"underflowWarningLimit", ODT_UINT16, 4}, {"overflowWarningLimit", ODT_UINT16, 60},
      {"maxBufferSize", ODT_UINT32}}},
    {{0x200142, NO_COMMAND_ID}, "ClearIpmBuffer", {}, {}},
    {{0x200143, NO_COMMAND_ID}, "GetFreeIpmBufferSize", {}, {{"bufferSize", ODT_UINT32}}},
    {{0x200144, NO_COMMAND_ID}, "AddPvtValueToIpmBuffer",
     {{"position", ODT_UINT32}, {"velocity", ODT_UINT32}, {"time", ODT_UINT8}},
     {}},
    {{0x200145, NO_COMMAND_ID}, "StartIpmTrajectory", {}, {}},
    {{0x200146, NO_COMMAND_ID}, "StopIpmTrajectory", {}, {}},
    {{0x200147, NO_COMMAND_ID}, "GetIpmStatus",
     {},
     {{"trajectoryRunning", ODT_BOOLEAN}, {"isUnderflowWarning", ODT_BOOLEAN},
      {"isOverflowWarning", ODT_BOOLEAN}, {"isVelocityWarning", ODT_BOOLEAN},
      {"isAccelerationWarning", ODT_BOOLEAN}, {"isUnderflowError", ODT_BOOLEAN},
      {"isOverflowError", ODT_BOOLEAN}, {"isVelocityError", ODT_BOOLEAN},
      {"isAccelerationError", ODT_BOOLEAN}}},
};

// Four rows in two families read this list and all have both ids, so one edit changes the
// definition behind eight ids. A parameter meant for only one of the two modes therefore needs a
// list of its own. A numerator of 1 over a denominator of 1 gives a factor of 1. 25000 and
// 0xFFFFFFFF, the largest value of the 32-bit type, equal the numbers of MaxProfileVelocity and
// MaxAcceleration in the regulation family but are written separately, so a change there does not
// carry over.
constexpr Parameters SCALING_AND_LIMITS = {
    {"scalingNumerator", ODT_UINT16, 1}, {"scalingDenominator", ODT_UINT16, 1}, {"polarity", ODT_UINT8},
    {"maxVelocity", ODT_UINT32, 25000}, {"maxAcceleration", ODT_UINT32, 0xFFFFFFFF}};

// Master encoder mode.
constexpr SharedCommandDefinition MASTER_ENCODER_MODE_COMMANDS[] = {
    {{0x200150, 0x100150}, "SetMasterEncoderParameter", SCALING_AND_LIMITS, {}},
    {{0x200151, 0x100151}, "GetMasterEncoderParameter", {}, SCALING_AND_LIMITS},
};

// Step/direction mode.
constexpr SharedCommandDefinition STEP_DIRECTION_MODE_COMMANDS[] = {
    {{0x200160, 0x100160}, "SetStepDirectionParameter", SCALING_AND_LIMITS, {}},
    {{0x200161, 0x100161}, "GetStepDirectionParameter", {}, SCALING_AND_LIMITS},
};

// State machine.
constexpr SharedCommandDefinition STATE_MACHINE_COMMANDS[] = {
    {{0x200170, 0x100170}, "ClearFault", {}, {}},
    {{0x200171, 0x100171}, "GetDisableState", {}, {{"disabled", ODT_BOOLEAN}}},
    {{0x200172, 0x100172}, "GetEnableState", {}, {{"enabled", ODT_BOOLEAN}}},
    {{0x200173, 0x100173}, "GetFaultState", {}, {{"isInFault", ODT_BOOLEAN}}},
    {{0x200174, 0x100174}, "GetOperationMode", {}, {{"mode", ODT_INT8}}},
    {{0x200175, 0x100175}, "GetQuickStopState", {}, {{"isQuickStoped", ODT_BOOLEAN}}},
    {{0x200176, 0x100176}, "SetDisableState", {}, {}},
    {{0x200177, 0x100177}, "SetEnableState", {}, {}},
    {{0x200178, 0x100178}, "SetOperationMode", {{"mode", ODT_INT8}}, {}},
    {{0x200179, 0x100179}, "SetQuickStopState", {}, {}},
};

// Velocity mode.
constexpr SharedCommandDefinition VELOCITY_MODE_COMMANDS[] = {
    {{0x200200, 0x100200}, "GetVelocityMust", {}, {{"velocityMust", ODT_INT32}}},
    {{0x200201, 0x100201}, "SetVelocityMust", {{"velocityMust", ODT_INT32}}, {}},
    {{0x200202, NO_COMMAND_ID}, "ActivateAnalogVelocitySetpoint",
     {{"analogInputNumber", ODT_UINT16}, {"scaling", ODT_FLOAT}, {"offset", ODT_INT32}},
     {}},
    {{0x200203, NO_COMMAND_ID}, "DeactivateAnalogVelocitySetpoint",
     {{"analogInputNumber", ODT_UINT16}},
     {}},
    {{0x200204, NO_COMMAND_ID}, "EnableAnalogVelocitySetpoint", {}, {}},
    {{0x200205, NO_COMMAND_ID}, "DisableAnalogVelocitySetpoint", {}, {}},
};

// DriveCommandFamilies() offers only the families listed here, so a new table also needs an entry
// in this array. The elements are built from arrays of different lengths, such as 8 motor rows and
// 2 master encoder rows. Apart from NO_COMMAND_ID, no id occurs twice in a column across these
// families, so their order does not decide which row an id leads to. A new row has to keep its ids
// unique for that to hold.
constexpr SharedCommandTable DRIVE_FAMILIES[] = {
    REGULATION_COMMANDS,
    MOTOR_COMMANDS,
    SENSOR_COMMANDS,
    INPUT_OUTPUT_COMMANDS,
    POSITION_COMPARE_COMMANDS,
    POSITION_MARKER_COMMANDS,
    DRIVE_IDENTIFICATION_COMMANDS,
    CURRENT_MODE_COMMANDS,
    HOMING_MODE_COMMANDS,
    MOTION_INFO_COMMANDS,
    POSITION_MODE_COMMANDS,
    PROFILE_POSITION_MODE_COMMANDS,
    PROFILE_VELOCITY_MODE_COMMANDS,
    INTERPOLATED_POSITION_MODE_COMMANDS,
    MASTER_ENCODER_MODE_COMMANDS,
    STEP_DIRECTION_MODE_COMMANDS,
    STATE_MACHINE_COMMANDS,
    VELOCITY_MODE_COMMANDS,
};
} // namespace

// Hands out a view, not a copy: the span refers to an array with static storage duration, so the
// result stays valid after the call. The tables are constexpr and thus initialized before any
// dynamic initialization, which lets even a static object in another source file read them while
// it is being constructed.
std::span<const SharedCommandTable> DriveCommandFamilies()
{
    // The length comes from the array's type, so a family added to DRIVE_FAMILIES is included with
    // no count to update here.
    return DRIVE_FAMILIES;
}

// Returns a single family rather than a list of families. Its rows are the same ones that
// DRIVE_FAMILIES lists, so a row added or changed for one reader appears for the other too. Every
// row has an id in both columns, and the caller still has to choose the column: 0x200075 in column
// 0 and 0x100075 in column 1 both stand for GetAnalogInput.
SharedCommandTable DriveInputOutputCommands()
{
    // The table has internal linkage through the unnamed namespace, so other source files cannot
    // name it and get it on its own only through this function.
    return INPUT_OUTPUT_COMMANDS;
}
