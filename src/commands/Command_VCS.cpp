/*
 * Registers the virtual command set's base class for serialization, with schema 1.
 */
#include "commands/Command_VCS.h"

IMPLEMENT_SERIAL(CCommand_VCS, CCommandRoot, 1)
