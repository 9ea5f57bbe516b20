// The handlers of the operation modes and motion, the state machine, the inputs and outputs,
// position compare and marker of "DRIVE 2" on the drive "ZUNA2".

#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2MotionAndStateHandlers()
{
    return {};
}
