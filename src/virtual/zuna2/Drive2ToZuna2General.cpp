// The handlers of the general commands of "DRIVE 2" on the drive "ZUNA2".

#include "virtual/zuna2/GatewayDrive2ToZuna2.h"

CommandHandlers<CGatewayDrive2ToZuna2> Drive2ToZuna2GeneralHandlers()
{
    return {};
}
