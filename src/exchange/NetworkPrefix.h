#pragma once
// The network that a part of a multi-network run works on: its name prefixes the run's status
// texts and is the report's current network name. Touched only by the worker's thread.

#include <string>

#include "platform/Types.h"

class CParameterExportImportReportHandling;

class CNetworkPrefix
{
public:
    // The name becomes the prefix and the report's current network name (no report: only the
    // prefix).
    void Enter(CParameterExportImportReportHandling* pReport, const std::string& name);
    // No prefix, no current network name.
    void Leave(CParameterExportImportReportHandling* pReport);
    // The prefix into *pPrefix, for a process's GetStatusPrefix; FALSE without a place for it.
    BOOL Give(std::string* pPrefix) const;

private:
    std::string m_prefix;
};
