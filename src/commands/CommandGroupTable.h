#pragma once
// A command group is data too: its name, the sets it builds in member order and the sets it
// describes, in the order of their elements.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "commands/CommandSetTable.h"

struct CommandGroupLayout
{
    const char* name;
    std::initializer_list<ObjectFactory> sets;  // member order, which is also the binding order
    std::initializer_list<int> writingOrder;    // member numbers, counted from 1
};

template <class GroupBase, class SetBase>
class TCommandGroup : public GroupBase
{
public:
    ~TCommandGroup() override { DeleteCommandSets(); }

    TCommandGroup(const TCommandGroup&) = delete;
    TCommandGroup& operator=(const TCommandGroup&) = delete;

    // Builds every set afresh, each with its own commands.
    void InitCommandSets()
    {
        DeleteCommandSets();
        m_sets.clear();
        for (ObjectFactory factory : m_layout.sets)
            m_sets.emplace_back(static_cast<SetBase*>(factory()));
    }

    void DeleteCommandSets()
    {
        for (std::unique_ptr<SetBase>& set : m_sets)
            set.reset();
    }

    void InitJournalManager(CJournalManagerBase* pJournalManager) override
    {
        for (std::unique_ptr<SetBase>& set : m_sets)
        {
            if (set)
                set->InitJournalManager(pJournalManager);
        }
    }

    void ResetJournalManager() override
    {
        for (std::unique_ptr<SetBase>& set : m_sets)
        {
            if (set)
                set->ResetJournalManager();
        }
    }

    BOOL InitGateway(CGateway* pGateway) override
    {
        for (std::unique_ptr<SetBase>& set : m_sets)
        {
            if (set && !set->InitGateway(pGateway))
                return FALSE;
        }
        return TRUE;
    }

    // The group's element holds the described sets; a set that cannot be written ends the
    // description there, and the group's element is returned all the same.
    CXXMLFile::CElement* WriteCommandGroupXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                              BOOL visibleOnly = FALSE) override
    {
        CXXMLFile::CElement* pElement = AppendNamedElement(pFile, pParent, "CommandGroup", this->m_strName);
        if (!pElement)
            return nullptr;
        for (int number : m_layout.writingOrder)
        {
            SetBase* set = GetCommandSet(number - 1);
            if (set && !set->WriteCommandSetXml(pFile, pElement, visibleOnly))
                break;
        }
        return pElement;
    }

    int GetCommandSetCount() const override { return static_cast<int>(m_sets.size()); }

    SetBase* GetCommandSet(int member) const override
    {
        if (member < 0 || member >= GetCommandSetCount())
            return nullptr;
        return m_sets[static_cast<std::size_t>(member)].get();
    }

protected:
    explicit TCommandGroup(const CommandGroupLayout& layout) : m_layout(layout)
    {
        this->m_strName = layout.name;
        InitCommandSets();
    }

private:
    const CommandGroupLayout& m_layout;
    std::vector<std::unique_ptr<SetBase>> m_sets;
};

#define ZUNA_DECLARE_COMMAND_GROUP(class_name, group_base, set_base) \
    class class_name : public TCommandGroup<group_base, set_base>    \
    {                                                                \
        DECLARE_SERIAL(class_name)                                   \
                                                                     \
    public:                                                          \
        class_name();                                                \
    };

#define ZUNA_IMPLEMENT_COMMAND_GROUP(class_name, group_base, layout) \
    IMPLEMENT_SERIAL(class_name, group_base, 1)                      \
    class_name::class_name() : TCommandGroup(layout) {}
