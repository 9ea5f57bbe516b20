#include "api/ApplicationAdjustment.h"

#include <functional>
#include <initializer_list>

#include "platform/File.h"
#include "plc/FirmwareFile.h"

namespace
{
const char* const kParameterFolder = "\\Parameter\\";

// The storages of the second-generation families in a firmware entry.
constexpr int kOrim2DeviceType = 3;
constexpr int kZuna2DeviceType = 5;
constexpr int kSecondGeneration = 3;

// Opens the package, selects a firmware (the user picks one where there are several) and reads
// the stream into the emptied memory file from the first of the folders that holds it, each
// named by a function of the selected storage path. The code tells why when nothing was read.
BOOL ReadFromPackage(const std::string& packagePath, const char* pStreamName, CMemFile* pFile,
                     std::initializer_list<std::function<std::string(const std::string&)>> folders,
                     DWORD* pErrorCode)
{
    CFirmwareFile package;
    std::string selected;
    BOOL result = FALSE;
    if (package.Open(packagePath) && package.SelectFirmware(&selected, FALSE))
        for (const auto& folderOf : folders)
        {
            pFile->SetLength(0);
            if ((result = package.ReadFile(folderOf(selected) + kParameterFolder, pStreamName, pFile)))
                break;
        }
    *pErrorCode = result ? 0 : package.GetErrorCode();
    package.Close();
    return result;
}

std::string FamilyStorage(const std::string& selected, int deviceType)
{
    CFirmwareInfo info;
    info.SetRootPath(selected);
    return info.GetFirmwarePath(deviceType, kSecondGeneration);
}
} // namespace

BOOL CZunaPCmdApplicationAdjustment::GetDriveObjectDictionary(const std::string& firmwareFileName,
                                                              CMemFile* pFile)
{
    if (m_deviceName != "ZUNA2" || firmwareFileName.empty() || !pFile)
        return FALSE;
    return ReadFromPackage(
        firmwareFileName, "ObjectDictionary.eds", pFile,
        {[](const std::string& selected) { return selected; },
         [](const std::string& selected) { return FamilyStorage(selected, kZuna2DeviceType); }},
        &m_templateErrorCode);
}

BOOL CZunaPCmdApplicationAdjustment::GetPlcObjectDictionary(const std::string& firmwareFileName,
                                                            CMemFile* pFile)
{
    if (m_deviceName != "ZUNA2 P" || firmwareFileName.empty() || !pFile)
        return FALSE;
    return ReadFromPackage(firmwareFileName, "ObjectDictionary.xdd", pFile,
                           {[](const std::string& selected) { return FamilyStorage(selected, kOrim2DeviceType); }},
                           &m_templateErrorCode);
}
