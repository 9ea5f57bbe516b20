#pragma once
// Protocol stack commands (layer 2): one class per protocol stack, each command one unit of
// its protocol.

#include "commands/LayerCommand.h"

class CCommand_PS : public TLayerCommand<PROTOCOL_STACK_LAYER>
{
    DECLARE_SERIAL(CCommand_PS)

public:
    // Unlike the upper layers, a fresh protocol stack command already carries its layer id.
    CCommand_PS();
};

// Stack "CANopen": SDO transfers, NMT, raw CAN frames and LSS frames.
ZUNA_DECLARE_LAYER_COMMAND(CCommand_PS_CANopen, CCommand_PS)

// Stack "TARLO_RS232", the first serial protocol.
ZUNA_DECLARE_LAYER_COMMAND(CCommand_PS_TarloSerialV1, CCommand_PS)

// Stack "TARLO SERIAL V2".
ZUNA_DECLARE_LAYER_COMMAND(CCommand_PS_TarloSerialV2, CCommand_PS)

// Stack "INFOTEAM SERIAL", the programmable controller's serial protocol.
ZUNA_DECLARE_LAYER_COMMAND(CCommand_PS_InfoteamSerial, CCommand_PS)
