#include "platform/Resources.h"

#include <strings.h>

namespace
{
// Constant-initialised, so tables registering during static initialisation find it ready; the
// list does not change once the module has loaded.
constinit const CResourceTable* g_firstTable = nullptr;
} // namespace

CResourceTable::CResourceTable(const ResourceEntry* entries, size_t count)
    : m_entries(entries), m_count(count), m_next(g_firstTable)
{
    g_firstTable = this;
}

bool FindModuleResource(const char* type, WORD id, const BYTE** data, size_t* size)
{
    if (!type || !data || !size)
        return false;
    for (const CResourceTable* table = g_firstTable; table; table = table->m_next)
    {
        for (size_t i = 0; i < table->m_count; ++i)
        {
            const ResourceEntry& entry = table->m_entries[i];
            if (entry.id == id && strcasecmp(entry.type, type) == 0)
            {
                *data = entry.data;
                *size = entry.size;
                return true;
            }
        }
    }
    return false;
}
