// The handlers of the data recorder and configuration commands of "DRIVE 2" on the drive "ZUNA2":
// the drives' shared recorder table with this generation's stop word, and the configuration.
// "ReadChannelDataVector" (0x20021) has none: the buffer is read whole with "ReadDataBuffer".

#include "virtual/DriveConfigurationHandlers.h"
#include "virtual/DriveRecorderHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace Drive2ToZuna2RecorderAndConfigurationLocal
{
namespace
{
using namespace DriveConfigurationHandlers;

template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayDrive2ToZuna2, Handler>;

constexpr SCommandHandler<CGatewayDrive2ToZuna2> k_ConfigurationHandlers[] = {
    // Regulators, limits and units.
    {0x200001, Shared<&WithRow<&RunObjectWrites, k_PositionRegulatorGain>>},
    {0x200002, Shared<&WithRow<&RunObjectReads, k_PositionRegulatorGain>>},
    {0x200003, Shared<&WithRow<&RunObjectWrites, k_PositionRegulatorFeedForward>>},
    {0x200004, Shared<&WithRow<&RunObjectReads, k_PositionRegulatorFeedForward>>},
    {0x200010, Shared<&WithRow<&RunObjectWrites, k_VelocityRegulatorGain>>},
    {0x200011, Shared<&WithRow<&RunObjectReads, k_VelocityRegulatorGain>>},
    {0x200012, Shared<&WithRow<&RunObjectWrites, k_VelocityRegulatorFeedForward>>},
    {0x200013, Shared<&WithRow<&RunObjectReads, k_VelocityRegulatorFeedForward>>},
    {0x200015, Shared<&WithRow<&RunObjectWrites, k_CurrentRegulatorGain>>},
    {0x200016, Shared<&WithRow<&RunObjectReads, k_CurrentRegulatorGain>>},
    {0x200020, Shared<&WithRow<&RunObjectWrites, k_MaxFollowingError>>},
    {0x200021, Shared<&WithRow<&RunObjectReads, k_MaxFollowingError>>},
    {0x200022, Shared<&WithRow<&RunObjectWrites, k_MaxProfileVelocity>>},
    {0x200023, Shared<&WithRow<&RunObjectReads, k_MaxProfileVelocity>>},
    {0x200024, Shared<&WithRow<&RunObjectWrites, k_MaxAcceleration>>},
    {0x200025, Shared<&WithRow<&RunObjectReads, k_MaxAcceleration>>},
    {0x200026, Shared<&WithRow<&RunObjectWrites, k_VelocityUnits>>},
    {0x200027, Shared<&WithRow<&RunObjectReads, k_VelocityUnits>>},
    {0x200028, Shared<&WithRow<&RunObjectWrites, k_CurrentUnit>>},
    {0x200029, Shared<&WithRow<&RunObjectReads, k_CurrentUnit>>},

    // Motor.
    {0x200030, Shared<&WithRow<&RunObjectReads, k_MotorParameter>>},
    {0x200031, Shared<&WithRow<&RunObjectWrites, k_MotorParameter>>},
    {0x200032, Shared<&WithRow<&RunObjectWrites, k_MotorType>>},
    {0x200033, Shared<&WithRow<&RunObjectReads, k_MotorType>>},
    {0x200034, Shared<&WithRow<&RunObjectWrites, k_DcMotorParameter>>},
    {0x200035, Shared<&WithRow<&RunObjectReads, k_DcMotorParameter>>},
    {0x200036, Shared<&WithRow<&RunObjectWrites, k_EcMotorParameter>>},
    {0x200037, Shared<&WithRow<&RunObjectReads, k_EcMotorParameter>>},

    // Position sensors. 0x200046 and 0x200047 carry the names of 0x200040 and 0x200041 but the
    // Hall sensors' polarity.
    {0x200040, Shared<&WithRow<&RunObjectWrites, k_EncoderParameter>>},
    {0x200041, Shared<&WithRow<&RunObjectReads, k_EncoderParameter>>},
    {0x200042, Shared<&WithRow<&RunObjectWrites, k_SensorType>>},
    {0x200043, Shared<&WithRow<&RunObjectReads, k_SensorType>>},
    {0x200044, Shared<&SetIncEncoderParameter>},
    {0x200045, Shared<&GetIncEncoderParameter>},
    {0x200046, Shared<&WithRow<&RunBitsWrite, k_HallSensorPolarity>>},
    {0x200047, Shared<&WithRow<&RunBitsRead, k_HallSensorPolarity>>},
    {0x200048, Shared<&SetSsiAbsEncoderParameter>},
    {0x200049, Shared<&GetSsiAbsEncoderParameter>},

    // The setting values of the current and velocity modes.
    {0x200050, Shared<&WithRow<&RunObjectReads, k_CurrentMust>>},
    {0x200051, Shared<&WithRow<&RunObjectWrites, k_CurrentMust>>},
    {0x200200, Shared<&WithRow<&RunObjectReads, k_VelocityMust>>},
    {0x200201, Shared<&WithRow<&RunObjectWrites, k_VelocityMust>>},
};
} // namespace
} // namespace Drive2ToZuna2RecorderAndConfigurationLocal

// A ZUNA2 recorder stops at 0xFFFE in its control word; 0 does not stop it.
CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2RecorderHandlers()
{
    return DriveRecorderHandlers::k_RecorderHandlers<CGatewayDrive2ToZuna2, 0xFFFE>;
}

CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2ConfigurationHandlers()
{
    return Drive2ToZuna2RecorderAndConfigurationLocal::k_ConfigurationHandlers;
}
