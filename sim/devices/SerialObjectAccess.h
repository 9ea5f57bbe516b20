#pragma once
// What the simulated serial nodes need of an object dictionary: read and write one object by
// node, index and sub-index, answering a CANopen abort code (0 = done). The dictionary engine
// of the simulation sits behind it; MapObjectAccess is a plain one for a node of fixed objects.

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace zsim
{
constexpr uint32_t k_AbortObjectDoesNotExist = 0x06020000;
constexpr uint32_t k_AbortSubIndexDoesNotExist = 0x06090011;
constexpr uint32_t k_AbortReadOnly = 0x06010002;
constexpr uint32_t k_AbortLengthMismatch = 0x06070010;

class SerialObjectAccess
{
public:
    virtual ~SerialObjectAccess() = default;
    virtual uint32_t Read(uint8_t node, uint16_t index, uint8_t subIndex,
                          std::vector<uint8_t>* pValue) = 0;
    virtual uint32_t Write(uint8_t node, uint16_t index, uint8_t subIndex,
                           const std::vector<uint8_t>& value) = 0;
};

// Objects of fixed size; a write must not be longer than the object (shorter is padded with
// zeros, as a device stores a value shorter than its type).
class MapObjectAccess : public SerialObjectAccess
{
public:
    void Define(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value, bool readOnly = false)
    {
        m_objects[{index, subIndex}] = Object{std::move(value), readOnly};
    }
    const std::vector<uint8_t>* Find(uint16_t index, uint8_t subIndex) const
    {
        auto it = m_objects.find({index, subIndex});
        return it == m_objects.end() ? nullptr : &it->second.value;
    }

    uint32_t Read(uint8_t, uint16_t index, uint8_t subIndex, std::vector<uint8_t>* pValue) override
    {
        auto it = m_objects.find({index, subIndex});
        if (it == m_objects.end())
            return Missing(index);
        *pValue = it->second.value;
        return 0;
    }

    uint32_t Write(uint8_t, uint16_t index, uint8_t subIndex,
                   const std::vector<uint8_t>& value) override
    {
        auto it = m_objects.find({index, subIndex});
        if (it == m_objects.end())
            return Missing(index);
        if (it->second.readOnly)
            return k_AbortReadOnly;
        std::vector<uint8_t>& stored = it->second.value;
        if (value.size() > stored.size())
            return k_AbortLengthMismatch;
        std::fill(stored.begin(), stored.end(), 0);
        std::copy(value.begin(), value.end(), stored.begin());
        return 0;
    }

private:
    uint32_t Missing(uint16_t index) const
    {
        for (const auto& [key, object] : m_objects)
            if (std::get<0>(key) == index)
                return k_AbortSubIndexDoesNotExist;
        return k_AbortObjectDoesNotExist;
    }

    struct Object
    {
        std::vector<uint8_t> value;
        bool readOnly = false;
    };
    std::map<std::tuple<uint16_t, uint8_t>, Object> m_objects;
};
} // namespace zsim
