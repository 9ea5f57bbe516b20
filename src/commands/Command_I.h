#pragma once
// Interface commands (layer 1): raw bytes for serial ports and USB devices, raw frames for CAN
// adapters.

#include "commands/LayerCommand.h"

class CCommand_I : public TLayerCommand<INTERFACE_LAYER>
{
    DECLARE_SERIAL(CCommand_I)

public:
    // Unlike the upper layers, a fresh interface command already carries its layer id.
    CCommand_I();
};

ZUNA_DECLARE_LAYER_COMMAND(CCommand_I_RS232, CCommand_I)
ZUNA_DECLARE_LAYER_COMMAND(CCommand_I_CAN, CCommand_I)
ZUNA_DECLARE_LAYER_COMMAND(CCommand_I_USB, CCommand_I)
