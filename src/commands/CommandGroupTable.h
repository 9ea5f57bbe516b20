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
        m_sets.Clear();
        m_sets.Build(m_layout.sets);
    }

    void DeleteCommandSets() { m_sets.DeleteAll(); }

    void InitJournalManager(CJournalManagerBase* pJournalManager) override
    {
        m_sets.InitJournalManager(pJournalManager);
    }
    void ResetJournalManager() override { m_sets.ResetJournalManager(); }
    BOOL InitGateway(CGateway* pGateway) override { return m_sets.InitGateway(pGateway); }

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

    int GetCommandSetCount() const override { return m_sets.Count(); }
    SetBase* GetCommandSet(int member) const override { return m_sets.At(member); }

protected:
    explicit TCommandGroup(const CommandGroupLayout& layout) : m_layout(layout)
    {
        this->m_strName = layout.name;
        InitCommandSets();
    }

private:
    const CommandGroupLayout& m_layout;
    TOwnedCommandSets<SetBase> m_sets;
};

#define ZUNA_DECLARE_COMMAND_GROUP(class_name, group_base, set_base) \
    ZUNA_DECLARE_LAYOUT_CLASS(class_name, TCommandGroup<group_base, set_base>)

#define ZUNA_IMPLEMENT_COMMAND_GROUP(class_name, group_base, layout) \
    ZUNA_IMPLEMENT_LAYOUT_CLASS(class_name, group_base, TCommandGroup, layout)
