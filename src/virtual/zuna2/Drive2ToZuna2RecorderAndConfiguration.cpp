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
    {0x200001, Shared<&ParametersToWrites<k_PositionRegulatorGain>>},
    {0x200002, Shared<&ReadsToReturns<k_PositionRegulatorGain>>},
    {0x200003, Shared<&ParametersToWrites<k_PositionRegulatorFeedForward>>},
    {0x200004, Shared<&ReadsToReturns<k_PositionRegulatorFeedForward>>},
    {0x200010, Shared<&ParametersToWrites<k_VelocityRegulatorGain>>},
    {0x200011, Shared<&ReadsToReturns<k_VelocityRegulatorGain>>},
    {0x200012, Shared<&ParametersToWrites<k_VelocityRegulatorFeedForward>>},
    {0x200013, Shared<&ReadsToReturns<k_VelocityRegulatorFeedForward>>},
    {0x200015, Shared<&ParametersToWrites<k_CurrentRegulatorGain>>},
    {0x200016, Shared<&ReadsToReturns<k_CurrentRegulatorGain>>},
    {0x200020, Shared<&ParametersToWrites<k_MaxFollowingError>>},
    {0x200021, Shared<&ReadsToReturns<k_MaxFollowingError>>},
    {0x200022, Shared<&ParametersToWrites<k_MaxProfileVelocity>>},
    {0x200023, Shared<&ReadsToReturns<k_MaxProfileVelocity>>},
    {0x200024, Shared<&ParametersToWrites<k_MaxAcceleration>>},
    {0x200025, Shared<&ReadsToReturns<k_MaxAcceleration>>},
    {0x200026, Shared<&ParametersToWrites<k_VelocityUnits>>},
    {0x200027, Shared<&ReadsToReturns<k_VelocityUnits>>},
    {0x200028, Shared<&ParametersToWrites<k_CurrentUnit>>},
    {0x200029, Shared<&ReadsToReturns<k_CurrentUnit>>},

    // Motor.
    {0x200030, Shared<&ReadsToReturns<k_MotorParameter>>},
    {0x200031, Shared<&ParametersToWrites<k_MotorParameter>>},
    {0x200032, Shared<&ParametersToWrites<k_MotorType>>},
    {0x200033, Shared<&ReadsToReturns<k_MotorType>>},
    {0x200034, Shared<&ParametersToWrites<k_DcMotorParameter>>},
    {0x200035, Shared<&ReadsToReturns<k_DcMotorParameter>>},
    {0x200036, Shared<&ParametersToWrites<k_EcMotorParameter>>},
    {0x200037, Shared<&ReadsToReturns<k_EcMotorParameter>>},

    // Position sensors. 0x200046 and 0x200047 carry the names of 0x200040 and 0x200041 but the
    // Hall sensors' polarity.
    {0x200040, Shared<&ParametersToWrites<k_EncoderParameter>>},
    {0x200041, Shared<&ReadsToReturns<k_EncoderParameter>>},
    {0x200042, Shared<&ParametersToWrites<k_SensorType>>},
    {0x200043, Shared<&ReadsToReturns<k_SensorType>>},
    {0x200044, Shared<&SetIncEncoderParameter>},
    {0x200045, Shared<&GetIncEncoderParameter>},
    {0x200046, Shared<&ParameterToBits<k_HallSensorPolarity>>},
    {0x200047, Shared<&BitsToReturn<k_HallSensorPolarity>>},
    {0x200048, Shared<&SetSsiAbsEncoderParameter>},
    {0x200049, Shared<&GetSsiAbsEncoderParameter>},

    // The setting values of the current and velocity modes.
    {0x200050, Shared<&ReadsToReturns<k_CurrentMust>>},
    {0x200051, Shared<&ParametersToWrites<k_CurrentMust>>},
    {0x200200, Shared<&ReadsToReturns<k_VelocityMust>>},
    {0x200201, Shared<&ParametersToWrites<k_VelocityMust>>},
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
