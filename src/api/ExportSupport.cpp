/*
 * Copies a text into a host's buffer, whole or not at all.
 */
#include "api/ExportSupport.h"

#include <cstring>

bool CopyTextToHost(const std::string& text, char* pBuffer, WORD size)
{
    if (!pBuffer || text.size() >= size)
        return false;
    std::memcpy(pBuffer, text.c_str(), text.size() + 1);
    return true;
}
