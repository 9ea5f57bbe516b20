#pragma once
// Firmware packages: compound files holding one or more firmware entries, each with its summary,
// documents and parameter templates. Until the package reader is built, no package opens, so
// every read fails; the storage paths of the device families are already final.

#include <string>

#include "platform/Collections.h"
#include "platform/Types.h"

class CMemFile;

class CFirmwareFile
{
public:
    CFirmwareFile() = default;
    virtual ~CFirmwareFile() = default;

    // Opens the package read-only; FALSE when it cannot.
    BOOL Open(const std::string& path);
    void Close();
    std::string GetFileName() const { return m_fileName; }
    std::string GetSelectedFirmware() const { return m_selectedFirmware; }
    // Chooses a firmware of the open package (asking the user when there are several) and
    // gives its storage path.
    BOOL SelectFirmware(std::string* pName, BOOL showMessages);
    BOOL GetFirmwareNames(CStringArray* pNames);
    // Copies the named stream of a storage of the open package into the memory file.
    BOOL ReadFile(const std::string& storagePath, const std::string& streamName, CMemFile* pFile);

private:
    std::string m_fileName;
    std::string m_selectedFirmware;
};

class CFirmwareInfo
{
public:
    CFirmwareInfo() = default;
    virtual ~CFirmwareInfo() = default;

    void SetRootPath(const std::string& path) { m_rootPath = path; }
    std::string GetRootPath() const { return m_rootPath; }
    // The root path followed by the storage of a device family: device type 2 "\OrimFirmware1",
    // 3 "\Orim2Firmware1", 4 of generation 2 "\ZunaFirmware1", 5 of generation 3
    // "\Zuna2Firmware1"; the root path alone for any other.
    std::string GetFirmwarePath(int deviceType, int generation) const;

private:
    std::string m_rootPath;
};
