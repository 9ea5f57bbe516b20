// The handlers of the data recorder and configuration commands of "DRIVE 2" on the drive "ZUNA2".

#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2RecorderAndConfigurationHandlers()
{
    return {};
}
