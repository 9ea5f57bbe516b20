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
    // "CommandSubSet" for a set that is described inside another set.
    const char* elementName = "CommandSet";
    // Command ids in declaration order; for device sets the function codes, which the set joins
    // with its device's number.
    std::initializer_list<DWORD> members;
    // The described commands in the order of their elements; empty means declaration order.
    std::initializer_list<DWORD> writingOrder = {};
    // Order of the gateway binding and of the journal reset; empty means declaration order.
    std::initializer_list<DWORD> bindingOrder = {};
    // Order of the journal hand-over; empty means that of the binding.
    std::initializer_list<DWORD> journalOrder = {};
    // Sets owned by this set, built after its commands and bound and described after them.
    std::initializer_list<ObjectFactory> subSets = {};
    // A set without a description writes no element of its own.
    bool described = true;
};

// The sets that a group or a set owns, in member order: built from their factories, handed the
// journal manager and the gateway in that order; an absent set is passed over.
template <class SetBase>
class TOwnedCommandSets
{
public:
    void Build(std::initializer_list<ObjectFactory> factories)
    {
        for (ObjectFactory factory : factories)
            m_sets.emplace_back(static_cast<SetBase*>(factory()));
    }

    // Deletes every set; their places stay and read as absent until Clear.
    void DeleteAll()
    {
        for (std::unique_ptr<SetBase>& set : m_sets)
            set.reset();
    }

    void Clear() { m_sets.clear(); }

    void InitJournalManager(CJournalManagerBase* pJournalManager) const
    {
        for (const std::unique_ptr<SetBase>& set : m_sets)
        {
            if (set)
                set->InitJournalManager(pJournalManager);
        }
    }

    void ResetJournalManager() const
    {
        for (const std::unique_ptr<SetBase>& set : m_sets)
        {
            if (set)
                set->ResetJournalManager();
        }
    }

    // TRUE when every present set took the gateway; the first refusal ends the binding.
    BOOL InitGateway(CGateway* pGateway) const
    {
        for (const std::unique_ptr<SetBase>& set : m_sets)
        {
            if (set && !set->InitGateway(pGateway))
                return FALSE;
        }
        return TRUE;
    }

    int Count() const { return static_cast<int>(m_sets.size()); }

    // Null for a position beyond the list.
    SetBase* At(int position) const
    {
        if (position < 0 || position >= Count())
            return nullptr;
        return m_sets[static_cast<std::size_t>(position)].get();
    }

private:
    std::vector<std::unique_ptr<SetBase>> m_sets;
};

template <class SetBase, class Command, DWORD idBase = 0>
class TCommandSet : public SetBase
{
public:
    ~TCommandSet() override
    {
        DeleteCommands();
        m_subSets.DeleteAll();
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
        m_subSets.InitJournalManager(pJournalManager);
    }

    void ResetJournalManager() override
    {
        for (DWORD id : BindingOrder())
        {
            if (Command* command = FindCommand(id))
                command->ResetJournalManager();
        }
        m_subSets.ResetJournalManager();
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
        return m_subSets.InitGateway(pGateway);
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
        for (DWORD id : WritingOrder())
        {
            Command* command = FindCommand(id);
            if (command && !command->WriteCommandXml(pFile, pElement, visibleOnly))
                return nullptr;
        }
        for (int position = 0; position < m_subSets.Count(); ++position)
        {
            SetBase* subSet = m_subSets.At(position);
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

    int GetSubSetCount() const override { return m_subSets.Count(); }
    SetBase* GetSubSet(int position) const override { return m_subSets.At(position); }

protected:
    explicit TCommandSet(const CommandSetLayout& layout) : m_layout(layout)
    {
        this->m_strName = layout.name;
        InitCommands();
        m_subSets.Build(m_layout.subSets);
    }

private:
    std::initializer_list<DWORD> WritingOrder() const
    {
        return m_layout.writingOrder.size() ? m_layout.writingOrder : m_layout.members;
    }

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

    const CommandSetLayout& m_layout;
    std::vector<std::unique_ptr<Command>> m_commands;  // declaration order
    TOwnedCommandSets<SetBase> m_subSets;
};

// A concrete set or group: a run-time class of its own (schema 1), creatable by name, whose
// constructor hands its layout to the class template it derives from.
#define ZUNA_DECLARE_LAYOUT_CLASS(class_name, ...) \
    class class_name : public __VA_ARGS__          \
    {                                              \
        DECLARE_SERIAL(class_name)                 \
                                                   \
    public:                                        \
        class_name();                              \
    };

#define ZUNA_IMPLEMENT_LAYOUT_CLASS(class_name, serial_base, template_base, layout) \
    IMPLEMENT_SERIAL(class_name, serial_base, 1)                                   \
    class_name::class_name() : template_base(layout) {}

#define ZUNA_DECLARE_COMMAND_SET(class_name, set_base, command_class, id_base) \
    ZUNA_DECLARE_LAYOUT_CLASS(class_name, TCommandSet<set_base, command_class, id_base>)

#define ZUNA_IMPLEMENT_COMMAND_SET(class_name, set_base, layout) \
    ZUNA_IMPLEMENT_LAYOUT_CLASS(class_name, set_base, TCommandSet, layout)

// A concrete set that reports the run-time class of its base.
#define ZUNA_DECLARE_PLAIN_COMMAND_SET(class_name, set_base, command_class, id_base) \
    class class_name : public TCommandSet<set_base, command_class, id_base>          \
    {                                                                                \
    public:                                                                          \
        class_name();                                                                \
    };

#define ZUNA_IMPLEMENT_PLAIN_COMMAND_SET(class_name, layout) \
    class_name::class_name() : TCommandSet(layout) {}
