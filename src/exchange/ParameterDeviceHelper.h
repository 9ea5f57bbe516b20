#pragma once
// What the parameter device's handlers of special objects and its firmware data converters share:
// the device access and the report of the run, which the device hands to each of them. Both are
// borrowed.

#include "platform/Types.h"

class CExportImportCommunicationWrapperBase;
class CParameterExportImportReportHandling;

class CParameterDeviceHelper
{
public:
    BOOL SetCommunicationWrapper(CExportImportCommunicationWrapperBase* pWrapper)
    {
        m_pWrapper = pWrapper;
        return TRUE;
    }
    BOOL SetReportHandling(CParameterExportImportReportHandling* pReport)
    {
        m_pReportHandling = pReport;
        return TRUE;
    }

protected:
    CParameterDeviceHelper() = default;
    ~CParameterDeviceHelper() = default;

    CExportImportCommunicationWrapperBase* m_pWrapper = nullptr;
    CParameterExportImportReportHandling* m_pReportHandling = nullptr;
};
