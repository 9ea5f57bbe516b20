#include "api/ApplicationAdjustment.h"

#include "platform/File.h"
#include "plc/FirmwareFile.h"

namespace
{
const char* const kParameterFolder = "\\Parameter\\";

// The storages of the second-generation families in a firmware entry.
constexpr int kOrim2DeviceType = 3;
constexpr int kZuna2DeviceType = 5;
constexpr int kSecondGeneration = 3;

// Opens the package, selects a firmware, empties the memory file and reads the stream from the
// folder that folderOf(selected storage path) names.
template <class FolderOf>
BOOL ReadFromPackage(const std::string& packagePath, const char* pStreamName, CMemFile* pFile,
                     FolderOf&& folderOf)
{
    CFirmwareFile package;
    if (!package.Open(packagePath))
        return FALSE;
    std::string selected;
    BOOL result = FALSE;
    if (package.SelectFirmware(&selected, FALSE))
    {
        pFile->SetLength(0);
        result = package.ReadFile(folderOf(selected) + kParameterFolder, pStreamName, pFile);
    }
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

BOOL CApplicationAdjustment::GetObjectDictionaryOfVersion(WORD, WORD, WORD, WORD, CMemFile*)
{
    return FALSE;
}

BOOL CApplicationAdjustment::GetDriveObjectDictionary(const std::string&, CMemFile*)
{
    return FALSE;
}

BOOL CApplicationAdjustment::GetDriveObjectDictionaryOfVersion(WORD, WORD, WORD, WORD, CMemFile*)
{
    return FALSE;
}

BOOL CApplicationAdjustment::GetPlcObjectDictionary(const std::string&, CMemFile*)
{
    return FALSE;
}

BOOL CApplicationAdjustment::GetPlcObjectDictionaryOfVersion(WORD, WORD, WORD, WORD, CMemFile*)
{
    return FALSE;
}

BOOL CApplicationAdjustment::CheckDevice(const std::string&, DWORD, DWORD)
{
    return FALSE;
}

BOOL CZunaPCmdApplicationAdjustment::GetDriveObjectDictionary(const std::string& firmwareFileName,
                                                              CMemFile* pFile)
{
    if (m_deviceName != "ZUNA2" || firmwareFileName.empty() || !pFile)
        return FALSE;
    if (ReadFromPackage(firmwareFileName, "ObjectDictionary.eds", pFile,
                        [](const std::string& selected) { return selected; }))
        return TRUE;
    return ReadFromPackage(firmwareFileName, "ObjectDictionary.eds", pFile, [](const std::string& selected) {
        return FamilyStorage(selected, kZuna2DeviceType);
    });
}

BOOL CZunaPCmdApplicationAdjustment::GetPlcObjectDictionary(const std::string& firmwareFileName,
                                                            CMemFile* pFile)
{
    if (m_deviceName != "ZUNA2 P" || firmwareFileName.empty() || !pFile)
        return FALSE;
    return ReadFromPackage(firmwareFileName, "ObjectDictionary.xdd", pFile, [](const std::string& selected) {
        return FamilyStorage(selected, kOrim2DeviceType);
    });
}
