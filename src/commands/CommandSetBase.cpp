/*
 * Supplies the run-time classes and special members of both set bases, which hold no commands
 * themselves.
 */
#include "commands/CommandSetBase.h"

IMPLEMENT_SERIAL(CCommandSetBase_VCS, CObject, 1)
IMPLEMENT_SERIAL(CCommandSetBase_DCS, CObject, 1)

CCommandSetBase_VCS::CCommandSetBase_VCS() = default;
CCommandSetBase_VCS::~CCommandSetBase_VCS() = default;

CCommandSetBase_DCS::CCommandSetBase_DCS() = default;
CCommandSetBase_DCS::~CCommandSetBase_DCS() = default;
