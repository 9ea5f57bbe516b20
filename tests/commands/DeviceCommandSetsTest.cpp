/*
 * Checks how the device command sets and groups of four device families describe themselves as
 * XML, can be created by class name, and bind their commands. A description test lets a set or
 * group write itself into a Description and compares the resulting elements with a hand-written
 * list in which order counts. The last two tests count the commands a set holds and a group binds
 * instead, because a set may hold commands that it leaves out of its description.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/CommandGroupsStandard_DCS.h"
#include "commands/CommandSetTestSupport.h"
#include "commands/CommandSetsDevice_DCS.h"
#include "core/Gateway.h"
#include "core/JournalManagerBase.h"

namespace DeviceCommandSetsTestLocal
{
namespace
{

using namespace command_sets_test;

// Of these three, only the object dictionary set has a runtime class of its own; the other two
// answer with their base class. Code that tells sets apart by runtime class therefore cannot
// separate network management from device control.
TEST(CommandSets, DeviceSetsBesidesObjectDictionaryReportTheBaseClass)
{
    CCommandSetNetworkManagement_DCS_Zuna2 networkManagement;
    CCommandSetDeviceControl_DCS_Orim deviceControl;
    CCommandSetObjectDictionary_DCS_Zuna2 objectDictionary;
    EXPECT_EQ(networkManagement.GetRuntimeClass(), RUNTIME_CLASS(CCommandSetBase_DCS));
    EXPECT_EQ(deviceControl.GetRuntimeClass(), RUNTIME_CLASS(CCommandSetBase_DCS));
    EXPECT_EQ(objectDictionary.GetRuntimeClass(), RUNTIME_CLASS(CCommandSetObjectDictionary_DCS_Zuna2));
}

TEST(CommandSetDescription, DeviceSetsDescribeTheirCommandsInOrder)
{
    const Names objectDictionary = {"ReadObject",    "WriteObject",           "InitiateSegmentedRead",
                                    "SegmentRead",   "InitiateSegmentedWrite", "SegmentWrite",
                                    "AbortSegmentedTransfer"};
    // ZUNA's set holds 11 commands but describes only these 7, so its description equals that of
    // ORIM2, whose set holds just 7.
    EXPECT_EQ(DescribedCommands<CCommandSetObjectDictionary_DCS_Zuna>(), objectDictionary);
    EXPECT_EQ(DescribedCommands<CCommandSetObjectDictionary_DCS_Orim2>(), objectDictionary);

    const Names canCommands = {"SendCANFrame", "RequestCANFrame", "ReadCANFrame"};
    EXPECT_EQ(DescribedCommands<CCommandSetGeneralGateway_DCS_Zuna>(), canCommands);
    EXPECT_EQ(DescribedCommands<CCommandSetGeneralGateway_DCS_Orim>(), canCommands);
    EXPECT_EQ(DescribedCommands<CCommandSetGeneralGateway_DCS_Zuna2>(), canCommands);
    EXPECT_EQ(DescribedCommands<CCommandSetGeneralGateway_DCS_Orim2>(), canCommands);

    // Every device gives its own ids to the same function codes.
    const std::vector<std::pair<std::unique_ptr<CCommandSetBase_DCS>, Names>> lss = [] {
        // Filled by emplace_back because a braced initializer list would have to copy its
        // unique_ptr elements, which does not compile.
        std::vector<std::pair<std::unique_ptr<CCommandSetBase_DCS>, Names>> v;
        v.emplace_back(new CCommandSetLayerSettingServices_DCS_Zuna, Names{"48", "49"});
        v.emplace_back(new CCommandSetLayerSettingServices_DCS_Orim, Names{"65584", "65585"});
        v.emplace_back(new CCommandSetLayerSettingServices_DCS_Zuna2, Names{"131120", "131121"});
        v.emplace_back(new CCommandSetLayerSettingServices_DCS_Orim2, Names{"196656", "196657"});
        return v;
    }();
    for (const auto& [set, ids] : lss)
    {
        Description d;
        const Element* pSet = set->WriteCommandSetXml(&d.file, d.pInfo, FALSE);
        ASSERT_NE(pSet, nullptr);
        EXPECT_EQ(CommandNames(pSet), (Names{"SendLSSFrame", "ReadLSSFrame"}));
        Names written;
        for (const Element* pCommand : Children(pSet, "Command"))
            written.push_back(Attribute(pCommand, "CommandId"));
        // The ids appear in decimal, with the device number in the upper 16 bits and the function
        // code in the lower 16. For ORIM, (1 << 16) | 0x30 gives 65584 and (1 << 16) | 0x31 gives
        // 65585.
        EXPECT_EQ(written, ids);
    }
}

TEST(CommandGroups, DeviceGroupsDescribeTheirSetsInOrder)
{
    const Names four = {"CommandSet:ObjectDictionary", "CommandSet:NetworkManagement", "CommandSet:CAN Commands",
                        "CommandSet:LayerSettingServices"};
    Names five = four;
    // DeviceControl has to stay last, since the check after the loop reads the group's last child
    // as that set.
    five.push_back("CommandSet:DeviceControl");
    const std::vector<std::pair<const char*, Names>> cases = {{"CCommandGroupStandard_DCS_Zuna", four},
                                                              {"CCommandGroupStandard_DCS_Orim", five},
                                                              {"CCommandGroupStandard_DCS_Zuna2", four},
                                                              {"CCommandGroupStandard_DCS_Orim2", four}};
    for (const auto& [className, written] : cases)
    {
        SCOPED_TRACE(className);
        auto group = CreateByName<CCommandGroupBase_DCS>(className);
        ASSERT_NE(group, nullptr);
        Description d;
        const Element* pGroup = group->WriteCommandGroupXml(&d.file, d.pInfo);
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(Attribute(pGroup, "Name"), "Standard");
        EXPECT_EQ(Outline(pGroup), written);
    }

    CCommandGroupStandard_DCS_Orim orim;
    Description d;
    const Element* pGroup = orim.WriteCommandGroupXml(&d.file, d.pInfo);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(CommandNames(Children(pGroup).back()), (Names{"Login", "Logout", "SetState"}));
}

// Hidden parameters, such as ZUNA2's objectLength of "ReadObject", are left out only when the
// description is written visible-only.
TEST(CommandGroups, VisibleOnlyDescriptionOmitsHiddenParameters)
{
    // Collects entries of the form "element:name" for ReadObject alone. The description is local
    // to the lambda, so strings are returned rather than pointers to its elements.
    auto readObjectParameters = [](BOOL visibleOnly) {
        CCommandGroupStandard_DCS_Zuna2 group;
        Description d;
        const Element* pGroup = group.WriteCommandGroupXml(&d.file, d.pInfo, visibleOnly);
        Names parameters;
        // ASSERT macros need a void function, so a failed write returns an empty list here. The
        // search for objectLength in the full list then fails and reports it.
        if (!pGroup)
            return parameters;
        for (const Element* pSet : Children(pGroup, "CommandSet"))
        {
            for (const Element* pCommand : Children(pSet, "Command"))
            {
                if (Attribute(pCommand, "Name") != "ReadObject")
                    continue;
                for (const Element* pInfo : Children(pCommand, "ParameterInfo"))
                {
                    for (const Element* pParameter : Children(pInfo))
                        parameters.push_back(pParameter->m_text + ":" + Attribute(pParameter, "Name"));
                }
            }
        }
        return parameters;
    };
    const Names all = readObjectParameters(FALSE);
    const Names visible = readObjectParameters(TRUE);
    EXPECT_NE(std::find(all.begin(), all.end(), "Parameter:objectLength"), all.end());
    EXPECT_EQ(std::find(visible.begin(), visible.end(), "Parameter:objectLength"), visible.end());
    // ReadObject has exactly one hidden parameter on ZUNA2. The size check proves that nothing
    // else disappeared, which the search alone would miss if the visible-only list came back
    // empty.
    EXPECT_EQ(all.size(), visible.size() + 1);
}

TEST(CommandSets, DeviceObjectDictionarySetsCreatedByNameHoldDefinedCommands)
{
    const std::vector<std::pair<const char*, int>> sets = {
        {"CCommandSetObjectDictionary_DCS_Zuna", 11}, {"CCommandSetObjectDictionary_DCS_Orim", 7},
        {"CCommandSetObjectDictionary_DCS_Zuna2", 7}, {"CCommandSetObjectDictionary_DCS_Orim2", 7}};
    for (const auto& [className, commandCount] : sets)
    {
        SCOPED_TRACE(className);
        auto set = CreateByName<CCommandSetBase_DCS>(className);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetName(), "ObjectDictionary");
        // The count covers commands that are held but not described, hence 11 for ZUNA against the
        // 7 names in its description.
        EXPECT_EQ(set->GetCommandCount(), commandCount);
        ForEachCommand(set.get(), [](CCommandRoot* pCommand) {
            // A failed ASSERT leaves only this callback, so the remaining checks go on.
            ASSERT_NE(pCommand, nullptr);
            EXPECT_FALSE(pCommand->GetCommandName().empty());
            EXPECT_EQ(pCommand->GetLayerId(), DEVICE_COMMAND_SET_LAYER);
        });
    }
}

// ZUNA's object-dictionary commands of its first serial protocol are bound though not described.
TEST(CommandGroups, DeviceGroupBindingReachesEveryCommand)
{
    CCommandGroupStandard_DCS_Zuna zuna;
    // The terms follow the order of the sets in the group: object dictionary, network management,
    // CAN, layer setting services. ORIM adds a fifth term for its three device control commands.
    ExpectGroupBindsEveryCommand(zuna, 11 + 1 + 3 + 2);
    CCommandGroupStandard_DCS_Orim orim;
    ExpectGroupBindsEveryCommand(orim, 7 + 1 + 3 + 2 + 3);
    CCommandGroupStandard_DCS_Zuna2 zuna2Bound;
    ExpectGroupBindsEveryCommand(zuna2Bound, 7 + 1 + 3 + 2);
    CCommandGroupStandard_DCS_Orim2 orim2;
    // These 13 are two fewer than the commands CCommand_DCS_Orim2 defines, because the two history
    // commands belong to none of the group's sets.
    ExpectGroupBindsEveryCommand(orim2, 7 + 1 + 3 + 2);

    CCommandGroupStandard_DCS_Zuna2 zuna2;
    Description d;
    // Either argument being null makes the write return null. This first call still passes a
    // usable parent, so the missing file must be noticed before anything is attached to it.
    EXPECT_EQ(zuna2.WriteCommandGroupXml(nullptr, d.pInfo), nullptr);
    EXPECT_EQ(zuna2.WriteCommandGroupXml(&d.file, nullptr), nullptr);
    EXPECT_TRUE(d.pInfo->m_children.empty());
}

}  // namespace
}  // namespace DeviceCommandSetsTestLocal
