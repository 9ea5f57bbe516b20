#pragma once
// A command set is data: its name, the ids of its commands and the orders in which it binds and
// describes them. One class template does the work for every set of both layers; each concrete
// set class only names its layout.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "commands/CommandDescription.h"
#include "core/CommandRoot.h"

using ObjectFactory = CObject* (*)();

template <class T>
CObject* NewObject()
{
    return new T;
}

struct CommandSetLayout
{
    const char* name;
    // "CommandSet", or "CommandSubSet" for a set that is described inside another set.
    const char* elementName;
    // Command ids in declaration order; for device sets the function codes, which the set joins
    // with its device's number.
    std::initializer_list<DWORD> members;
    // The described commands in the order of their elements.
    std::initializer_list<DWORD> writingOrder;
    // Order of the gateway binding and of the journal reset; empty means declaration order.
    std::initializer_list<DWORD> bindingOrder = {};
    // Order of the journal hand-over; empty means that of the binding.
    std::initializer_list<DWORD> journalOrder = {};
    // Sets owned by this set, built after its commands and bound and described after them.
    std::initializer_list<ObjectFactory> subSets = {};
    // A set without a description writes no element of its own.
    bool described = true;
};

template <class SetBase, class Command, DWORD idBase = 0>
class TCommandSet : public SetBase
{
public:
    ~TCommandSet() override
    {
        DeleteCommands();
        DeleteSubSets();
    }

    TCommandSet(const TCommandSet&) = delete;
    TCommandSet& operator=(const TCommandSet&) = delete;

    // Builds every command afresh: defined by its id, without bindings.
    void InitCommands()
    {
        DeleteCommands();
        m_commands.resize(m_layout.members.size());
        std::size_t member = 0;
        for (DWORD id : m_layout.members)
        {
            auto command = std::make_unique<Command>();
            command->InitCommand(idBase | id);
            m_commands[member++] = std::move(command);
        }
    }

    void DeleteCommands()
    {
        for (std::unique_ptr<Command>& command : m_commands)
            command.reset();
    }

    void InitJournalManager(CJournalManagerBase* pJournalManager) override
    {
        for (DWORD id : JournalOrder())
        {
            if (Command* command = FindCommand(id))
                command->SetJournalManager(pJournalManager);
        }
        for (std::unique_ptr<SetBase>& subSet : m_subSets)
        {
            if (subSet)
                subSet->InitJournalManager(pJournalManager);
        }
    }

    void ResetJournalManager() override
    {
        for (DWORD id : BindingOrder())
        {
            if (Command* command = FindCommand(id))
                command->ResetJournalManager();
        }
        for (std::unique_ptr<SetBase>& subSet : m_subSets)
        {
            if (subSet)
                subSet->ResetJournalManager();
        }
    }

    // TRUE when every present command and sub-set took the gateway; the first refusal ends the
    // binding and leaves the later members as they were.
    BOOL InitGateway(CGateway* pGateway) override
    {
        for (DWORD id : BindingOrder())
        {
            Command* command = FindCommand(id);
            if (command && !command->SetGateway(pGateway))
                return FALSE;
        }
        for (std::unique_ptr<SetBase>& subSet : m_subSets)
        {
            if (subSet && !subSet->InitGateway(pGateway))
                return FALSE;
        }
        return TRUE;
    }

    // The set's element with its described commands, then its sub-sets. A command that cannot be
    // written fails the set (what was appended stays); a sub-set that cannot be written only ends
    // the sub-sets.
    CXXMLFile::CElement* WriteCommandSetXml(CXXMLFile* pFile, CXXMLFile::CElement* pParent,
                                            BOOL visibleOnly) override
    {
        if (!m_layout.described)
            return nullptr;
        CXXMLFile::CElement* pElement = AppendNamedElement(pFile, pParent, m_layout.elementName, this->m_strName);
        if (!pElement)
            return nullptr;
        for (DWORD id : m_layout.writingOrder)
        {
            Command* command = FindCommand(id);
            if (command && !command->WriteCommandXml(pFile, pElement, visibleOnly))
                return nullptr;
        }
        for (std::unique_ptr<SetBase>& subSet : m_subSets)
        {
            if (subSet && !subSet->WriteCommandSetXml(pFile, pElement, visibleOnly))
                break;
        }
        return pElement;
    }

    int GetCommandCount() const override { return static_cast<int>(m_commands.size()); }

    CCommandRoot* GetCommand(int member) const override
    {
        if (member < 0 || member >= GetCommandCount())
            return nullptr;
        return m_commands[static_cast<std::size_t>(member)].get();
    }

    int GetSubSetCount() const override { return static_cast<int>(m_subSets.size()); }

    SetBase* GetSubSet(int position) const override
    {
        if (position < 0 || position >= GetSubSetCount())
            return nullptr;
        return m_subSets[static_cast<std::size_t>(position)].get();
    }

protected:
    explicit TCommandSet(const CommandSetLayout& layout) : m_layout(layout)
    {
        this->m_strName = layout.name;
        InitCommands();
        for (ObjectFactory factory : m_layout.subSets)
            m_subSets.emplace_back(static_cast<SetBase*>(factory()));
    }

private:
    std::initializer_list<DWORD> BindingOrder() const
    {
        return m_layout.bindingOrder.size() ? m_layout.bindingOrder : m_layout.members;
    }

    std::initializer_list<DWORD> JournalOrder() const
    {
        return m_layout.journalOrder.size() ? m_layout.journalOrder : BindingOrder();
    }

    Command* FindCommand(DWORD id) const
    {
        std::size_t member = 0;
        for (DWORD memberId : m_layout.members)
        {
            if (memberId == id)
                return member < m_commands.size() ? m_commands[member].get() : nullptr;
            ++member;
        }
        return nullptr;
    }

    void DeleteSubSets()
    {
        for (std::unique_ptr<SetBase>& subSet : m_subSets)
            subSet.reset();
    }

    const CommandSetLayout& m_layout;
    std::vector<std::unique_ptr<Command>> m_commands;  // declaration order
    std::vector<std::unique_ptr<SetBase>> m_subSets;
};

// A concrete set: a run-time class of its own, creatable by name, built from its layout.
#define ZUNA_DECLARE_COMMAND_SET(class_name, set_base, command_class, id_base) \
    class class_name : public TCommandSet<set_base, command_class, id_base>    \
    {                                                                          \
        DECLARE_SERIAL(class_name)                                             \
                                                                               \
    public:                                                                    \
        class_name();                                                          \
    };

#define ZUNA_IMPLEMENT_COMMAND_SET(class_name, set_base, layout) \
    IMPLEMENT_SERIAL(class_name, set_base, 1)                    \
    class_name::class_name() : TCommandSet(layout) {}

// A concrete set that reports the run-time class of its base.
#define ZUNA_DECLARE_PLAIN_COMMAND_SET(class_name, set_base, command_class, id_base) \
    class class_name : public TCommandSet<set_base, command_class, id_base>          \
    {                                                                                \
    public:                                                                          \
        class_name();                                                                \
    };

#define ZUNA_IMPLEMENT_PLAIN_COMMAND_SET(class_name, layout) \
    class_name::class_name() : TCommandSet(layout) {}
