#pragma once
// The header records of a parameter file: the file information, the version of the tool that
// wrote it, and the device's commissioning. Plain values that every format reads and writes under
// its own key names; they copy by value.

#include <string>

#include "platform/LocalTime.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CFileInfo : public CObject
{
    DECLARE_DYNCREATE(CFileInfo)

public:
    // Both times are the moment of construction.
    CFileInfo();
    ~CFileInfo() override = default;
    CFileInfo(const CFileInfo&) = default;
    CFileInfo& operator=(const CFileInfo&) = default;

    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& name) { m_fileName = name; }
    BYTE GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(BYTE version) { m_fileVersion = version; }
    BYTE GetFileRevision() const { return m_fileRevision; }
    void SetFileRevision(BYTE revision) { m_fileRevision = revision; }
    const std::string& GetEDSVersion() const { return m_edsVersion; }
    void SetEDSVersion(const std::string& version) { m_edsVersion = version; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(const std::string& description) { m_description = description; }
    const std::string& GetCreatedBy() const { return m_createdBy; }
    void SetCreatedBy(const std::string& user) { m_createdBy = user; }
    const std::string& GetModifiedBy() const { return m_modifiedBy; }
    void SetModifiedBy(const std::string& user) { m_modifiedBy = user; }

    // A file stores a time as a date and a time of day, and a reader may set them in either
    // order: SetCreationTime takes the hour and minute of its argument (seconds become 0) and
    // keeps the date; SetCreationDate takes the date and keeps the time of day. A null pointer,
    // or a time that the calendar cannot represent, leaves the member unchanged.
    TIME64 GetCreationTime() const { return m_creationTime; }
    void SetCreationTime(const TIME64* time);
    void SetCreationDate(const TIME64* date);
    TIME64 GetModificationTime() const { return m_modificationTime; }
    void SetModificationTime(const TIME64* time);
    void SetModificationDate(const TIME64* date);

private:
    BYTE m_fileRevision = 0;
    BYTE m_fileVersion = 0;
    std::string m_createdBy;
    std::string m_description;
    std::string m_edsVersion = "0.0";
    std::string m_fileName;
    std::string m_modifiedBy;
    TIME64 m_creationTime = 0;
    TIME64 m_modificationTime = 0;
};

class CToolInfos : public CObject
{
    DECLARE_DYNCREATE(CToolInfos)

public:
    CToolInfos() = default;
    ~CToolInfos() override = default;
    CToolInfos(const CToolInfos&) = default;
    CToolInfos& operator=(const CToolInfos&) = default;

    const std::string& GetToolVersion() const { return m_toolVersion; }
    void SetToolVersion(const std::string& version) { m_toolVersion = version; }

private:
    std::string m_toolVersion;
};

class CDeviceCommissioning : public CObject
{
    DECLARE_DYNCREATE(CDeviceCommissioning)

public:
    CDeviceCommissioning() = default;
    ~CDeviceCommissioning() override = default;
    CDeviceCommissioning(const CDeviceCommissioning&) = default;
    CDeviceCommissioning& operator=(const CDeviceCommissioning&) = default;

    BYTE GetNodeId() const { return m_nodeId; }
    void SetNodeId(BYTE nodeId) { m_nodeId = nodeId; }
    const std::string& GetNodeName() const { return m_nodeName; }
    void SetNodeName(const std::string& name) { m_nodeName = name; }
    DWORD GetBaudrate() const { return m_baudrate; }
    void SetBaudrate(DWORD baudrate) { m_baudrate = baudrate; }
    DWORD GetNetNumber() const { return m_netNumber; }
    void SetNetNumber(DWORD number) { m_netNumber = number; }
    const std::string& GetNetworkName() const { return m_networkName; }
    void SetNetworkName(const std::string& name) { m_networkName = name; }
    BYTE GetCANopenManager() const { return m_canOpenManager; }
    void SetCANopenManager(BYTE manager) { m_canOpenManager = manager; }
    DWORD GetLssSerialNumber() const { return m_lssSerialNumber; }
    void SetLssSerialNumber(DWORD number) { m_lssSerialNumber = number; }

private:
    BYTE m_canOpenManager = 0;
    BYTE m_nodeId = 0;
    std::string m_networkName;
    std::string m_nodeName;
    DWORD m_lssSerialNumber = 0;
    DWORD m_netNumber = 0;
    DWORD m_baudrate = 0;
};
