#pragma once
// Reading command descriptions back in the tests: element children, attributes, outlines.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CommandRoot.h"
#include "core/Gateway.h"
#include "core/JournalManagerBase.h"
#include "core/XXMLFile.h"
#include "platform/Object.h"

namespace command_sets_test
{
using Names = std::vector<std::string>;
using Element = CXXMLFile::CElement;

// The element children of an element, optionally only those of one name.
inline std::vector<const Element*> Children(const Element* pElement, const char* name = nullptr)
{
    std::vector<const Element*> children;
    for (const auto& part : pElement->m_children)
    {
        if (CXXMLFile::IsElement(part.get()) && (!name || part->m_text == name))
            children.push_back(static_cast<const Element*>(part.get()));
    }
    return children;
}

inline std::string Attribute(const Element* pElement, const char* name)
{
    auto it = pElement->m_attributes.find(name);
    return it == pElement->m_attributes.end() ? std::string("<none>") : it->second;
}

// The "Name" attributes of the element children, as "element:name".
inline Names Outline(const Element* pElement)
{
    Names outline;
    for (const Element* pChild : Children(pElement))
        outline.push_back(pChild->m_text + ":" + Attribute(pChild, "Name"));
    return outline;
}

inline Names CommandNames(const Element* pElement)
{
    Names names;
    for (const Element* pCommand : Children(pElement, "Command"))
        names.push_back(Attribute(pCommand, "Name"));
    return names;
}

// A document whose one top-level element is "CommandInfo", as a layer object builds it.
struct Description
{
    CXXMLFile file;
    Element* pInfo = nullptr;

    Description()
    {
        pInfo = file.AddElement(file.GetRoot());
        file.SetElementName(pInfo, "CommandInfo");
    }
};

template <class Set>
inline Names DescribedCommands(BOOL visibleOnly = FALSE)
{
    Set set;
    Description d;
    const Element* pSet = set.WriteCommandSetXml(&d.file, d.pInfo, visibleOnly);
    return pSet ? CommandNames(pSet) : Names{"<not described>"};
}

// Every command of a set and its sub-sets, in declaration order, the sub-sets' after the set's.
template <class Set>
inline void ForEachCommand(const Set* pSet, const std::function<void(CCommandRoot*)>& visit)
{
    for (int i = 0; i < pSet->GetCommandCount(); ++i)
        visit(pSet->GetCommand(i));
    for (int i = 0; i < pSet->GetSubSetCount(); ++i)
        ForEachCommand(pSet->GetSubSet(i), visit);
}

template <class Group>
inline void ForEachCommandOfGroup(const Group& group, const std::function<void(CCommandRoot*)>& visit)
{
    for (int i = 0; i < group.GetCommandSetCount(); ++i)
        ForEachCommand(group.GetCommandSet(i), visit);
}

template <class T>
inline std::unique_ptr<T> CreateByName(const char* className)
{
    return std::unique_ptr<T>(static_cast<T*>(CRuntimeClass::CreateObject(className)));
}

// Binds a gateway and a journal manager through the group and finds both on every command it
// holds; the reset then clears the journal manager everywhere and keeps the gateway.
template <class Group>
void ExpectGroupBindsEveryCommand(Group& group, int expectedCommands)
{
    CGateway gateway;
    CJournalManagerBase journalManager;
    EXPECT_TRUE(group.InitGateway(&gateway));
    group.InitJournalManager(&journalManager);
    int commands = 0;
    ForEachCommandOfGroup(group, [&](CCommandRoot* pCommand) {
        ++commands;
        ASSERT_NE(pCommand, nullptr);
        EXPECT_EQ(pCommand->GetGateway(), &gateway) << pCommand->GetCommandName();
        EXPECT_EQ(pCommand->GetJournalManager(), &journalManager) << pCommand->GetCommandName();
    });
    EXPECT_EQ(commands, expectedCommands);

    group.ResetJournalManager();
    ForEachCommandOfGroup(group, [&](CCommandRoot* pCommand) {
        EXPECT_EQ(pCommand->GetJournalManager(), nullptr) << pCommand->GetCommandName();
        EXPECT_EQ(pCommand->GetGateway(), &gateway) << pCommand->GetCommandName();
    });
}
} // namespace command_sets_test
