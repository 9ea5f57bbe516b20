#pragma once
// The network that a part of a multi-network run works on: its name prefixes the run's status
// texts and is the report's current network name. Touched only by the worker's thread.

#include <string>

class CParameterExportImportReportHandling;

class CNetworkPrefix
{
public:
    // The name becomes the prefix and the report's current network name (no report: only the
    // prefix).
    void Enter(CParameterExportImportReportHandling* pReport, const std::string& name);
    // No prefix, no current network name.
    void Leave(CParameterExportImportReportHandling* pReport);
    const std::string& Get() const { return m_prefix; }

private:
    std::string m_prefix;
};
