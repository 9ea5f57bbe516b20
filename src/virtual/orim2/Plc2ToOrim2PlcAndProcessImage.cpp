// The handlers of the inputs and outputs, the boot-up behaviour, program control and status, the
// variables and the process image of "PLC 2" on the controller "ZUNA2 P".

#include "virtual/orim2/GatewayPlc2ToOrim2.h"

CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2PlcAndProcessImageHandlers()
{
    return {};
}
