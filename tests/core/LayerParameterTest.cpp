/*
 * Pins down how parameters are stored for a layer and looked up through a stack of sets. An entry
 * has a name, a type, an initial value and a current value, and reads give the current one. A
 * layer set adds a layer id to its entries, and the stack answers a read from the uppermost set of
 * the wanted layer. The tests go from the stack to the single set and cover copying, refused input
 * and an equality that compares only as far as both sides reach.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LayerParameter.h"

namespace LayerParameterTestLocal
{
namespace
{

namespace
{
// Builds a set with one single-byte parameter. AddParameter gives the entry a current value at
// once, unlike AddParameterEntry, so the result can be read straight away. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void.
CLayerParameterSet LayerSet(LayerId layer, const std::string& name, BYTE value)
{
    CLayerParameterSet set(layer);
    EXPECT_TRUE(set.AddParameter(name, &value, 1, 0));
    return set;
}

BYTE ReadByte(const CLayerParameterStack& stack, LayerId layer, const std::string& name)
{
    // This filler comes back if the read is refused. No test here stores 0xEE, so the caller's
    // comparison fails as well instead of matching by chance.
    BYTE value = 0xEE;
    EXPECT_TRUE(stack.GetParameter(layer, name, &value, 1)) << name;
    return value;
}
} // namespace

TEST(LayerParameterStack, NodeIdReadsBackWithItsExactLength)
{
    CLayerParameterStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    ASSERT_TRUE(stack.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 5)));
    EXPECT_FALSE(stack.IsEmpty());

    EXPECT_EQ(ReadByte(stack, DEVICE_COMMAND_SET_LAYER, "NodeId"), 5);
    // The stored value has one byte, so a two-byte read is refused rather than padded. The
    // starting pattern would make even a partial write visible.
    WORD wide = 0x1234;
    EXPECT_FALSE(stack.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &wide, 2));
    EXPECT_EQ(wide, 0x1234); // a refused read writes nothing
    BYTE value = 0;
    EXPECT_FALSE(stack.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", nullptr, 1));
    // Names are matched with case, so "nodeid" does not find "NodeId".
    EXPECT_FALSE(stack.GetParameter(DEVICE_COMMAND_SET_LAYER, "nodeid", &value, 1));
    // The name exists, but only in a set of another layer, and the lookup does not cross layers.
    EXPECT_FALSE(stack.GetParameter(VIRTUAL_COMMAND_SET_LAYER, "NodeId", &value, 1));
}

TEST(LayerParameterStack, OnlyTheTopmostSetOfTheLayerIsConsulted)
{
    CLayerParameterStack stack;
    // Pushed from bottom to top: NodeId 1, then RemoteNodeId 9 for the same layer, then Other 4
    // for a different one.
    stack.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 1));
    stack.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "RemoteNodeId", 9));
    stack.PushLayerParameterSet(LayerSet(VIRTUAL_COMMAND_SET_LAYER, "Other", 4));

    // A set of another layer on top is looked past; the upper layer-3 set lacks "NodeId" and the
    // deeper one is not asked.
    EXPECT_EQ(ReadByte(stack, DEVICE_COMMAND_SET_LAYER, "RemoteNodeId"), 9);
    BYTE value = 0;
    // The search ends at the set holding RemoteNodeId, so the 1 stored beneath it stays hidden.
    EXPECT_FALSE(stack.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &value, 1));
}

TEST(LayerParameterStack, PopAndTopTakeOnlyASetOfTheGivenLayer)
{
    CLayerParameterStack stack;
    // Carries a layer that no pushed set uses, so a refused call that overwrote the target would
    // be noticed.
    CLayerParameterSet target(INTERFACE_LAYER);
    EXPECT_FALSE(stack.PopLayerParameterSet(DEVICE_COMMAND_SET_LAYER, target));

    stack.PushLayerParameterSet(LayerSet(PROTOCOL_STACK_LAYER, "Deep", 2));
    stack.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 3));
    const CLayerParameterStack before = stack;

    EXPECT_FALSE(stack.PopLayerParameterSet(VIRTUAL_COMMAND_SET_LAYER, target));
    EXPECT_TRUE(stack.IsEqual(before));
    // IsEqual ignores sets beyond the depth of the shorter stack, so the count is needed to show
    // that nothing was removed.
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_TRUE(target.IsLayer(INTERFACE_LAYER)); // untouched
    EXPECT_EQ(target.GetCount(), 0u);

    // Reading the top hands out a copy and leaves two sets on the stack, while the pop below takes
    // the set off and leaves one.
    EXPECT_TRUE(stack.GetTopLayerParameterSet(DEVICE_COMMAND_SET_LAYER, target));
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_TRUE(target.IsLayer(DEVICE_COMMAND_SET_LAYER));

    CLayerParameterSet popped;
    EXPECT_TRUE(stack.PopLayerParameterSet(DEVICE_COMMAND_SET_LAYER, popped));
    EXPECT_TRUE(popped.IsEqualLayerSet(target));
    BYTE value = 0;
    EXPECT_TRUE(popped.GetParameterData("NodeId", &value, 1));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(stack.GetCount(), 1u);
    // The popped set took NodeId with it, while the protocol stack set below still answers.
    EXPECT_FALSE(stack.GetParameter(DEVICE_COMMAND_SET_LAYER, "NodeId", &value, 1));
    EXPECT_EQ(ReadByte(stack, PROTOCOL_STACK_LAYER, "Deep"), 2);
}

TEST(LayerParameterStack, CopiesAreDeepAndKeepTheOrder)
{
    CLayerParameterSet callerSet = LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 1);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(LayerSet(PROTOCOL_STACK_LAYER, "Bottom", 7));
    stack.PushLayerParameterSet(callerSet);
    BYTE changed = 2;
    // Changes the caller's set after the push. The stack still reads 1, so the push stored a copy.
    ASSERT_TRUE(callerSet.SetParameterData("NodeId", &changed, 1));
    EXPECT_EQ(ReadByte(stack, DEVICE_COMMAND_SET_LAYER, "NodeId"), 1);

    CLayerParameterStack copy;
    // Gives the target content of its own. The count after the assignment is 2, not 3, so
    // assigning replaces and does not append.
    copy.PushLayerParameterSet(LayerSet(INTERFACE_LAYER, "Replaced", 0));
    copy = stack;
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_TRUE(copy.IsEqual(stack));
    CLayerParameterSet top;
    // The pops run from device to protocol stack, the reverse of the pushes, which shows that the
    // copy kept the order.
    ASSERT_TRUE(copy.PopLayerParameterSet(DEVICE_COMMAND_SET_LAYER, top));
    ASSERT_TRUE(copy.PopLayerParameterSet(PROTOCOL_STACK_LAYER, top));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(stack.GetCount(), 2u); // the source is not shared

    // Copying a stack onto itself keeps it.
    const CLayerParameterStack& same = stack;
    // An assignment that emptied its target before reading the source would lose both sets here.
    stack = same;
    stack.Copy(stack);
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_EQ(ReadByte(stack, PROTOCOL_STACK_LAYER, "Bottom"), 7);
}

TEST(LayerParameterStack, EqualityComparesOnlyTheCommonTop)
{
    CLayerParameterStack shorter;
    shorter.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 1));
    CLayerParameterStack longer;
    longer.PushLayerParameterSet(LayerSet(PROTOCOL_STACK_LAYER, "Extra", 1));
    longer.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 1));
    // One set against two: only the top pair is compared, and the extra set at the bottom of the
    // longer stack does not count.
    EXPECT_TRUE(shorter.IsEqual(longer));
    EXPECT_TRUE(longer.IsEqual(shorter));
    // Against an empty stack there are zero pairs to compare, so the answer is TRUE. IsEqual alone
    // therefore does not prove equal content; GetCount has to be compared too where depth matters.
    EXPECT_TRUE(shorter.IsEqual(CLayerParameterStack())); // nothing in common to differ

    // Same name and value as in the shorter stack, with only the layer changed.
    CLayerParameterStack otherLayer;
    otherLayer.PushLayerParameterSet(LayerSet(VIRTUAL_COMMAND_SET_LAYER, "NodeId", 1));
    EXPECT_FALSE(shorter.IsEqual(otherLayer));
    CLayerParameterStack otherValue;
    otherValue.PushLayerParameterSet(LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 2));
    EXPECT_FALSE(shorter.IsEqual(otherValue));
}

TEST(ParameterSet, AddRefusesADuplicateAndKeepsTheFirstValue)
{
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    const BYTE first = 1;
    const BYTE second = 2;
    EXPECT_TRUE(set.AddParameter("NodeId", &first, 1, 0));
    // A refused add must leave the entry alone: the count stays 1 and the value stays 1, not 2.
    EXPECT_FALSE(set.AddParameter("NodeId", &second, 1, 0));
    EXPECT_EQ(set.GetCount(), 1u);
    BYTE value = 0;
    EXPECT_TRUE(set.GetParameterData("NodeId", &value, 1));
    EXPECT_EQ(value, 1);

    // A name differing only in case is another parameter.
    EXPECT_TRUE(set.AddParameter("nodeid", &second, 1, 0));
    EXPECT_EQ(set.GetCount(), 2u);
}

TEST(ParameterSet, EntryValuesInitialCurrentAndAbsent)
{
    // A gateway's parameters: defined with an initial value only, then set.
    CParameterSet set;
    const WORD network = 0x0102;
    // Fills only the initial value. Reads look at the current value, so they fail until
    // SetParameterData has run, even though the bytes are the same.
    ASSERT_TRUE(set.AddParameterEntry("RemoteNetworkId", &network, 2, 0));
    WORD value = 0;
    EXPECT_FALSE(set.GetParameterData("RemoteNetworkId", &value, 2)) << "no current value yet";
    EXPECT_TRUE(set.SetParameterData("RemoteNetworkId", &network, 2));
    EXPECT_TRUE(set.GetParameterData("RemoteNetworkId", &value, 2));
    EXPECT_EQ(value, 0x0102);
    // Setting the current value leaves the two bytes of the initial value in place.
    EXPECT_EQ(set.FindParameter("RemoteNetworkId")->GetInitialLength(), 2u);

    // Setters do not create entries; a name has to be added first.
    EXPECT_FALSE(set.SetParameterData("Missing", &network, 2));
    EXPECT_FALSE(set.SetParameterString("Missing", "x"));
    EXPECT_FALSE(set.GetParameterData("Missing", &value, 2));
    EXPECT_EQ(set.FindParameter("Missing"), nullptr);

    // From a text: its characters without terminator; an empty text leaves no value.
    ASSERT_TRUE(set.AddParameterEntry("Name", "x", 1, 0));
    EXPECT_TRUE(set.SetParameterString("Name", "abc"));
    char text[3] = {};
    EXPECT_TRUE(set.GetParameterData("Name", text, 3));
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_FALSE(set.SetParameterString("Name", ""));
    EXPECT_EQ(set.FindParameter("Name")->GetDataLength(), 0u);
    EXPECT_FALSE(set.GetParameterData("Name", text, 3));

    // Setting from nothing empties the value too; the entry stays.
    EXPECT_FALSE(set.SetParameterData("RemoteNetworkId", nullptr, 2));
    EXPECT_FALSE(set.SetParameterData("RemoteNetworkId", &network, 0));
    // FALSE from a setter is no sign that the old value survived: the 0x0102 read earlier is gone.
    EXPECT_FALSE(set.GetParameterData("RemoteNetworkId", &value, 2));
    EXPECT_NE(set.FindParameter("RemoteNetworkId"), nullptr);

    EXPECT_TRUE(set.RemoveAll());
    EXPECT_EQ(set.GetCount(), 0u);
}

TEST(ParameterSet, EqualityIsAPrefixComparisonOfCurrentValues)
{
    const BYTE a = 1, b = 2, c = 3;
    CParameterSet ab;
    ab.AddParameterEntry("A", &a, 1, 0);
    ab.SetParameterData("A", &a, 1);
    ab.AddParameterEntry("B", &b, 1, 0);
    ab.SetParameterData("B", &b, 1);
    // Copies A and B and then gains C, so the two sets have their first two entries in common.
    CParameterSet abc = ab;
    abc.AddParameterEntry("C", &c, 1, 0);
    EXPECT_TRUE(ab.IsEqual(abc));
    EXPECT_TRUE(abc.IsEqual(ab));

    // Type and initial value do not count; the current value does.
    CParameterSet other;
    // Initial value 3 and type 42 differ from those in the first set, but the current value set
    // next is 1 in both, so the one entry they can compare is equal.
    other.AddParameterEntry("A", &c, 1, 42);
    other.SetParameterData("A", &a, 1);
    EXPECT_TRUE(other.IsEqual(ab));
    other.SetParameterData("A", &b, 1);
    EXPECT_FALSE(other.IsEqual(ab));

    // Same values in another order differ.
    CParameterSet ba;
    ba.AddParameterEntry("B", &b, 1, 0);
    ba.SetParameterData("B", &b, 1);
    // Entries are paired by position, not looked up by name: B with value 2 meets A with value 1
    // at the front, although the other set holds the same B further on.
    EXPECT_FALSE(ba.IsEqual(ab));
}

TEST(ParameterSet, CloneAndAssignKeepEntriesAndLayer)
{
    CLayerParameterSet source = LayerSet(DEVICE_COMMAND_SET_LAYER, "NodeId", 6);
    source.FindParameter("NodeId")->Init("NodeId", "\x09", 1, 5); // initial 9, current 6, type 5

    std::unique_ptr<CParameterSet> clone = source.Clone();
    // The clone comes back as a pointer to the plain set type, so the cast checks that the layer
    // part was copied too and not sliced off.
    auto* layerClone = dynamic_cast<CLayerParameterSet*>(clone.get());
    ASSERT_NE(layerClone, nullptr);
    EXPECT_TRUE(layerClone->IsEqualLayerSet(source));
    const CParameterEntry* entry = layerClone->FindParameter("NodeId");
    ASSERT_NE(entry, nullptr);
    // Equality ignores type and initial value, so these need checks of their own to show that the
    // clone carries them.
    EXPECT_EQ(entry->GetType(), 5);
    EXPECT_EQ(entry->GetInitialLength(), 1u);

    CLayerParameterSet assigned(INTERFACE_LAYER);
    // An entry the source lacks, which shows that Assign drops old content instead of merging.
    assigned.AddParameter("Gone", "x", 1, 0);
    assigned.Assign(source);
    EXPECT_TRUE(assigned.IsLayer(DEVICE_COMMAND_SET_LAYER));
    EXPECT_EQ(assigned.FindParameter("Gone"), nullptr);
    EXPECT_TRUE(assigned.IsEqualLayerSet(source));

    // The plain copy takes the entries only; the layer decides the layer-set comparison.
    CLayerParameterSet entriesOnly(INTERFACE_LAYER);
    entriesOnly.Copy(source);
    EXPECT_TRUE(entriesOnly.IsEqual(source));
    EXPECT_FALSE(entriesOnly.IsEqualLayerSet(source));
    EXPECT_TRUE(CLayerParameterSet().IsLayer(NO_LAYER));
}

}  // namespace
}  // namespace LayerParameterTestLocal
