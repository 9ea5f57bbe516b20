#pragma once
// Named values: the gateways' own parameter sets, and the layer parameter sets that carry
// addressing values ("NodeId", "RemoteNodeId", ...) down the layers on a command's stack.
//
// Names compare case-sensitively. Every value is an owned byte copy; a value that was never set
// (or set from nothing) is absent, and reading it fails. Reads require the exact byte count.

#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "platform/Types.h"

class CParameterEntry
{
public:
    CParameterEntry() = default;
    CParameterEntry(const CParameterEntry& other) { Copy(other); }
    CParameterEntry& operator=(const CParameterEntry& other)
    {
        Copy(other);
        return *this;
    }
    virtual ~CParameterEntry() = default;

    // Name and type; the initial value becomes a copy of the bytes. The result is that copy's.
    BOOL Init(const std::string& name, const void* pData, DWORD size, LONG type);
    // FALSE, leaving the value absent, for a null source or 0 bytes; else stores a copy.
    BOOL SetInitialData(const void* pData, DWORD size);
    BOOL SetData(const void* pData, DWORD size);
    // The text's characters without terminator; FALSE, value absent, for an empty text.
    BOOL SetDataFromString(const std::string& text);
    // FALSE without a current value, for a null buffer or a size other than the value's.
    BOOL GetData(void* pBuffer, DWORD size) const;
    // The value's bytes as the characters of a text, as SetDataFromString stores them; FALSE
    // without a current value or a null text.
    BOOL GetDataAsString(std::string* pText) const;

    virtual void Copy(const CParameterEntry& other);
    // Same name, same current length and bytes (both absent counts as equal); the type and the
    // initial value do not take part.
    virtual BOOL IsEqual(const CParameterEntry& other) const;

    const std::string& GetName() const { return m_name; }
    LONG GetType() const { return m_type; }
    DWORD GetInitialLength() const { return static_cast<DWORD>(m_initialValue.size()); }
    DWORD GetDataLength() const { return static_cast<DWORD>(m_value.size()); }

private:
    std::string m_name;
    LONG m_type = 0; // the caller's code, kept but not interpreted
    std::vector<BYTE> m_initialValue;
    std::vector<BYTE> m_value;
};

class CParameterSet
{
public:
    CParameterSet() = default;
    CParameterSet(const CParameterSet& other) { Copy(other); }
    CParameterSet& operator=(const CParameterSet& other)
    {
        Copy(other);
        return *this;
    }
    virtual ~CParameterSet() = default;

    // The entry of that name, or null.
    CParameterEntry* FindParameter(const std::string& name);
    const CParameterEntry* FindParameter(const std::string& name) const;
    // Appends an entry with only its initial value set; FALSE when the name exists.
    BOOL AddParameterEntry(const std::string& name, const void* pData, DWORD size, LONG type);
    // These three are FALSE when the name is absent, else the entry's result.
    BOOL SetParameterData(const std::string& name, const void* pData, DWORD size);
    BOOL SetParameterString(const std::string& name, const std::string& text);
    BOOL GetParameterData(const std::string& name, void* pBuffer, DWORD size) const;
    BOOL GetParameterString(const std::string& name, std::string* pText) const;
    BOOL RemoveAll();

    // Replaces all entries by copies of the other's, in order.
    virtual void Copy(const CParameterSet& other);
    // Compares entries pairwise from the first until the shorter set ends, so a set equals any
    // longer set that begins with the same entries.
    virtual BOOL IsEqual(const CParameterSet& other) const;
    // A copy of the same class, owned by the caller.
    virtual std::unique_ptr<CParameterSet> Clone() const;

    size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<std::unique_ptr<CParameterEntry>> m_entries; // in insertion order
};

class CLayerParameterSet : public CParameterSet
{
public:
    CLayerParameterSet() = default;
    explicit CLayerParameterSet(LayerId layer) : m_layer(layer) {}
    CLayerParameterSet(const CLayerParameterSet& other) : CParameterSet() { Assign(other); }
    CLayerParameterSet& operator=(const CLayerParameterSet& other)
    {
        Assign(other);
        return *this;
    }

    // Adds the entry with initial and current value both set from the bytes; FALSE when the
    // name exists or the value cannot be set (the entry then stays, without a current value).
    BOOL AddParameter(const std::string& name, const void* pData, DWORD size, LONG type);
    BOOL IsLayer(LayerId layer) const { return m_layer == layer ? TRUE : FALSE; }
    LayerId GetLayer() const { return m_layer; }

    std::unique_ptr<CParameterSet> Clone() const override;
    // Entries and layer id.
    virtual void Assign(const CLayerParameterSet& other);
    // The prefix comparison of the entries, and the same layer.
    virtual BOOL IsEqualLayerSet(const CLayerParameterSet& other) const;

private:
    LayerId m_layer = NO_LAYER;
};

class CParameterStack
{
public:
    CParameterStack() = default;
    CParameterStack(const CParameterStack& other) { Copy(other); }
    CParameterStack& operator=(const CParameterStack& other)
    {
        Copy(other);
        return *this;
    }
    virtual ~CParameterStack() = default;

    // Puts a copy of the set on top; the caller keeps its own set.
    BOOL PushParameterSet(const CParameterSet& set);
    BOOL IsEmpty() const { return m_sets.empty() ? TRUE : FALSE; }
    size_t GetCount() const { return m_sets.size(); }

    // Replaces all sets by the other's, keeping their order (shared: they never change).
    virtual void Copy(const CParameterStack& other);

protected:
    // [0] is the top. A set never changes once it is on a stack, so copies of a stack share
    // its sets: commands hand their stacks down on every execution.
    std::vector<std::shared_ptr<const CParameterSet>> m_sets;
};

class CLayerParameterStack : public CParameterStack
{
public:
    CLayerParameterStack() = default;
    CLayerParameterStack(const CLayerParameterStack& other) : CParameterStack(other) {}
    CLayerParameterStack& operator=(const CLayerParameterStack& other)
    {
        // Most commands carry no layer parameters: nothing to copy then.
        if (&other != this && !(m_sets.empty() && other.m_sets.empty()))
            Copy(other);
        return *this;
    }

    BOOL PushLayerParameterSet(const CLayerParameterSet& set);
    // When the top set belongs to the layer: the target becomes it, it leaves the stack, TRUE.
    // Otherwise (also for an empty stack) FALSE and nothing changes.
    BOOL PopLayerParameterSet(LayerId layer, CLayerParameterSet& target);
    // The same without a copy of the set that leaves.
    BOOL PopLayerParameterSet(LayerId layer);
    // As PopLayerParameterSet, but the top set stays.
    BOOL GetTopLayerParameterSet(LayerId layer, CLayerParameterSet& target) const;
    // The named value of the topmost set of that layer; deeper sets of the same layer are not
    // consulted. FALSE when there is no set of that layer or it does not give the value.
    BOOL GetParameter(LayerId layer, const std::string& name, void* pBuffer, DWORD size) const;
    // Compares sets pairwise from the top until the shorter stack ends.
    virtual BOOL IsEqual(const CLayerParameterStack& other) const;

private:
    const CLayerParameterSet* FirstSetOfLayer(LayerId layer) const;
};
