/*
 * Fallback bodies for an adjustment that overrides nothing: they leave the CMemFile and
 * m_templateErrorCode untouched, so only the FALSE tells a caller that no template was delivered.
 */
#include "model/ApplicationAdjustment.h"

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

// Ignores its arguments, so even matching values fail until a derived class overrides it.
BOOL CApplicationAdjustment::CheckDevice(const std::string&, DWORD, DWORD)
{
    return FALSE;
}
