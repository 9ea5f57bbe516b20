#pragma once
// Resources compiled into the library, in place of a module's Windows resources: byte blocks
// found by a type name and a numeric id. The build turns each folder of resource files into a
// table (cmake/ResourceTable.cmake: the file <folder>/<TYPE>/<id>-<name>.<ext> becomes the
// resource <TYPE>, <id>), and each table adds itself to the search when the module loads.

#include <cstddef>

#include "platform/Types.h"

struct ResourceEntry
{
    const char* type;
    WORD id;
    const BYTE* data;
    size_t size;
};

// Only static objects of the generated tables construct one.
class CResourceTable
{
public:
    CResourceTable(const ResourceEntry* entries, size_t count);
    CResourceTable(const CResourceTable&) = delete;
    CResourceTable& operator=(const CResourceTable&) = delete;

private:
    friend bool FindModuleResource(const char* type, WORD id, const BYTE** data, size_t* size);

    const ResourceEntry* m_entries;
    size_t m_count;
    const CResourceTable* m_next;
};

// The bytes of the resource of that type (compared without regard to case) and id; false when
// no table holds it.
bool FindModuleResource(const char* type, WORD id, const BYTE** data, size_t* size);
