/*
 * Supplies the run-time classes and special members of both group bases; the name stays empty
 * until a derived constructor sets it.
 */
#include "commands/CommandGroupBase.h"

IMPLEMENT_SERIAL(CCommandGroupBase_VCS, CObject, 1)
IMPLEMENT_SERIAL(CCommandGroupBase_DCS, CObject, 1)

CCommandGroupBase_VCS::CCommandGroupBase_VCS() = default;
CCommandGroupBase_VCS::~CCommandGroupBase_VCS() = default;

std::string CCommandGroupBase_VCS::GetName() const { return m_strName; }

CCommandGroupBase_DCS::CCommandGroupBase_DCS() = default;
CCommandGroupBase_DCS::~CCommandGroupBase_DCS() = default;
