#pragma once
// A node's object dictionary as its CANopen SDO server sees it: reads and writes go through the
// dictionary's rules (access, width, hooks, faults, journal), and a segmented download is
// refused at its start when it announces more than the entry holds.

#include "sim/devices/CanOpenNode.h"
#include "sim/devices/ObjectDictionary.h"

namespace zsim {

class DictionarySdoServer : public zunasim::SdoDictionary
{
public:
    explicit DictionarySdoServer(ObjectDictionary& objects) : m_objects(objects) {}
    uint32_t Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>* pValue) override
    {
        return m_objects.Read(index, subIndex, *pValue);
    }
    // An expedited write without size indication carries four bytes, of which a smaller entry
    // takes its width.
    uint32_t Write(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) override
    {
        return m_objects.Write(index, subIndex, value, value.size() != 4);
    }
    uint32_t DownloadSizeCode(uint16_t index, uint8_t subIndex, size_t size) override
    {
        return m_objects.DownloadSizeCode(index, subIndex, size);
    }

private:
    ObjectDictionary& m_objects;
};

} // namespace zsim
