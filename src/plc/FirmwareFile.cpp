#include "plc/FirmwareFile.h"

BOOL CFirmwareFile::Open(const std::string&)
{
    return FALSE;
}

void CFirmwareFile::Close()
{
    m_fileName.clear();
    m_selectedFirmware.clear();
}

BOOL CFirmwareFile::SelectFirmware(std::string*, BOOL)
{
    return FALSE;
}

BOOL CFirmwareFile::GetFirmwareNames(CStringArray*)
{
    return FALSE;
}

BOOL CFirmwareFile::ReadFile(const std::string&, const std::string&, CMemFile*)
{
    return FALSE;
}

std::string CFirmwareInfo::GetFirmwarePath(int deviceType, int generation) const
{
    if (deviceType == 2)
        return m_rootPath + "\\OrimFirmware1";
    if (deviceType == 3)
        return m_rootPath + "\\Orim2Firmware1";
    if (deviceType == 4 && generation == 2)
        return m_rootPath + "\\ZunaFirmware1";
    if (deviceType == 5 && generation == 3)
        return m_rootPath + "\\Zuna2Firmware1";
    return m_rootPath;
}
