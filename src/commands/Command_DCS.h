#pragma once
// Device commands (layer 3): one class per device family. A command id is the device number
// times 0x10000 plus a function code that means the same kind of command on every device.

#include "commands/LayerCommand.h"

class CCommand_DCS : public TLayerCommand<DEVICE_COMMAND_SET_LAYER>
{
    DECLARE_SERIAL(CCommand_DCS)

public:
    // Leaves the command undefined: empty name, layer id 0, command id 0.
    CCommand_DCS() = default;
};

ZUNA_DECLARE_LAYER_COMMAND(CCommand_DCS_Zuna, CCommand_DCS)
ZUNA_DECLARE_LAYER_COMMAND(CCommand_DCS_Orim, CCommand_DCS)
ZUNA_DECLARE_LAYER_COMMAND(CCommand_DCS_Zuna2, CCommand_DCS)
ZUNA_DECLARE_LAYER_COMMAND(CCommand_DCS_Orim2, CCommand_DCS)
