/*
 * Carries the wanted names in from the host's buffers and the found ones back. The constructor
 * reads each buffer, the search replaces the names and runs the check, and CopyBack writes them
 * all or none.
 */
#include "api/FoundNames.h"

#include <cstring>

#include "api/ExportSupport.h"

CFoundNames::CFoundNames(WORD size, std::initializer_list<char*> buffers) : m_size(size), m_buffers(buffers)
{
    for (char* pBuffer : m_buffers)
    {
        m_valid = m_valid && pBuffer != nullptr;
        // A null buffer still adds an empty name, so that m_names[i] stays beside m_buffers[i].
        m_names.emplace_back(pBuffer ? std::string(pBuffer, strnlen(pBuffer, size)) : std::string());
    }
}

FoundSettingCheck CFoundNames::FitCheck(NamesOf namesOf)
{
    return [this, namesOf = std::move(namesOf)](const CDriveCommunicationSetting& found) {
        for (const std::string& name : namesOf(found))
            if (name.size() >= m_size)
            {
                m_refused = true;
                return false;
            }
        return true;
    };
}

BOOL CFoundNames::CopyBack(DWORD* pErrorCode) const
{
    for (const std::string& name : m_names)
        if (name.size() >= m_size)
            return Fail(pErrorCode, k_Error_BadParameter);
    for (size_t i = 0; i < m_buffers.size(); ++i)
        CopyTextToHost(m_names[i], m_buffers[i], m_size);
    return TRUE;
}
