#pragma once
// The device side of every export and import: walks an object dictionary and moves its entries
// between the dictionary and the connected device through the device access wrapper, lets the
// family's parameter exceptions write the objects with rules of their own, saves and restarts
// the device, routes accesses to a node behind a controller, and brings a file's values to the
// device's firmware version. Failures go into the report.
//
// This class itself handles no special object but the PDO mapping and converts nothing; the
// family classes add their own handlers and converters. All operations run in the worker thread
// of one process at a time; the caller's thread only clears the run flag.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ParameterDataConverter.h"
#include "platform/Types.h"

class CClock;
class CExportImportCommunicationWrapperBase;
class CObjectDictionary;
class CObjectEntry;
class CParameterException;
class CParameterExportImportReportHandling;
class CParameterProcessBase;

class CCANopenParameterDevice
{
public:
    explicit CCANopenParameterDevice(CClock* pClock = nullptr);
    virtual ~CCANopenParameterDevice();
    CCANopenParameterDevice(const CCANopenParameterDevice&) = delete;
    CCANopenParameterDevice& operator=(const CCANopenParameterDevice&) = delete;

    // A device of this class, without handlers and converters, sharing wrapper and report.
    virtual std::unique_ptr<CCANopenParameterDevice> Clone() const;
    virtual BOOL GetNetworkName(std::string* pName);
    virtual BOOL InitExceptions();
    virtual BOOL InitDataConverters();
    // The family's version object delivers the four words; this class knows none (TRUE, nothing
    // delivered).
    virtual BOOL GetVersionFromEntry(const CObjectEntry* pEntry, FirmwareVersion* pVersion);

    // Each also hands the pointer to every handler and converter; TRUE.
    BOOL SetCommunicationWrapper(CExportImportCommunicationWrapperBase* pWrapper);
    BOOL SetReportHandling(CParameterExportImportReportHandling* pReport);

    BOOL ReadObjectDictionaryFromDevice(CParameterProcessBase* pProcess, CObjectDictionary* pDictionary,
                                        const std::atomic<LONG>* pRunFlag);
    BOOL WriteObjectDictionaryToDevice(CParameterProcessBase* pProcess, CObjectDictionary* pDictionary,
                                       const std::atomic<LONG>* pRunFlag);
    // Saves the parameters, then restarts the device.
    BOOL StoreParameters();
    // Restarts the device without saving.
    BOOL ResetDevice();
    BOOL ConvertParameters(CParameterProcessBase* pProcess, CObjectDictionary* pDictionary);
    // Routes further accesses to remote node n of the controller's list (0x1F2C sub n + 1).
    BOOL SelectRemoteNode(DWORD remoteNode);
    BOOL ResetLayerParameters();

    BOOL GetNodeId(BYTE* pNodeId);
    BOOL GetNetworkNumber(DWORD* pNetworkNumber);
    BOOL GetBaudrate(DWORD* pBaudrate);
    BOOL GetDeviceVersion(FirmwareVersion* pVersion);
    BOOL GetDeviceVersion(WORD* pSoftwareVersion, WORD* pHardwareVersion, WORD* pApplicationNumber,
                          WORD* pApplicationVersion);
    // The code of the last version read (by either above) when it failed; 0 after one that
    // succeeded.
    DWORD GetVersionErrorCode() const { return m_versionErrorCode; }
    BOOL GetDictionaryVersion(const CObjectDictionary* pDictionary, FirmwareVersion* pVersion);
    BOOL GetDictionaryVersion(const CObjectDictionary* pDictionary, WORD* pSoftwareVersion, WORD* pHardwareVersion,
                              WORD* pApplicationNumber, WORD* pApplicationVersion);
    BOOL GetDeviceDescription(std::string* pDescription);

    const std::vector<std::unique_ptr<CParameterException>>& GetExceptions() const { return m_exceptions; }
    const ParameterDataConverterList& GetDataConverters() const { return m_converters; }

protected:
    void AddException(std::unique_ptr<CParameterException> pException);
    void AddDataConverter(std::unique_ptr<CParameterDataConverter> pConverter);
    void DeleteExceptions();
    void DeleteDataConverters();

    void RecordObjectFailure(LONG kind, const CObjectEntry* pEntry, DWORD errorCode);
    void RecordDeviceFailure(LONG kind, DWORD errorCode);
    // An error of no object; errorCode 0 for one without a code.
    void RecordGeneralFailure(LONG kind, const std::string& text, DWORD errorCode = 0);

    CExportImportCommunicationWrapperBase* m_pWrapper = nullptr;
    std::vector<std::unique_ptr<CParameterException>> m_exceptions; // in order of creation
    ParameterDataConverterList m_converters;
    CParameterExportImportReportHandling* m_pReportHandling = nullptr;
    DWORD m_versionErrorCode = 0;
    CClock* m_pClock;

private:
    // Pause, restart under the wait cursor, safe state, cleared errors.
    BOOL Restart(DWORD* pErrorCode);
};
