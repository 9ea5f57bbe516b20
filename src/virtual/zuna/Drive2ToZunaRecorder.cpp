// The data recorder commands of "DRIVE 2" on the drive "ZUNA": the drives' shared recorder
// table, with the first generation's stop word 0x0000 in its recorder control 0x2010:00.

#include "virtual/DriveRecorderHandlers.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"

CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaRecorderHandlers()
{
    return DriveRecorderHandlers::k_RecorderHandlers<CGatewayDrive2ToZuna, 0x0000>;
}
