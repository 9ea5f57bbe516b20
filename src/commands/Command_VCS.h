#pragma once
// Base of the commands of the virtual command set, the layer that the exported functions speak.

#include "commands/LayerCommand.h"

class CCommand_VCS : public TLayerCommand<VIRTUAL_COMMAND_SET_LAYER>
{
    DECLARE_SERIAL(CCommand_VCS)

public:
    // Constructs the command root only: the command stays undefined, with layer id 0, until a leaf
    // class defines it.
    CCommand_VCS() = default;
};
