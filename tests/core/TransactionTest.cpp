/*
 * Records commands of the interface, protocol, device and virtual layers in a handler and compares
 * the event trees it links with trees written as text. A recorded command waits in its layer's
 * list until a command of an upper layer adopts it. The handler then hands one of the waiting
 * trees to a transaction, which writes it as XML or is copied into journals. Further tests cover
 * the event nodes themselves: ownership of commands and children, cloning and assignment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/Journal.h"
#include "core/Transaction.h"
#include "core/TransactionEventData.h"

namespace TransactionTestLocal
{
namespace
{

namespace
{
// The caller owns the command. Most tests pass Command(...).get() straight into a call, so the
// command dies at the end of that statement and the receiver has to keep its own copy.
std::unique_ptr<CCommandRoot> Command(const std::string& name, LayerId layer, DWORD id = 1)
{
    auto pCommand = std::make_unique<CCommandRoot>();
    pCommand->SetCommandInfo(name, layer, id);
    return pCommand;
}

// The tree below an event as "Name(child,child)", from the command copies the events hold.
std::string Shape(const CTransactionEventData& event)
{
    // GetCommand is called through a const_cast because the event comes in as const; nothing is
    // changed here. An event without a command shows as "?".
    std::string text = const_cast<CTransactionEventData&>(event).GetCommand()
                           ? const_cast<CTransactionEventData&>(event).GetCommand()->GetCommandName()
                           : "?";
    // A leaf gets no parentheses, so an event that adopted nothing reads "I1", while P1 over two
    // interface events reads "P1(I1,I2)".
    if (!event.GetChildren().empty())
    {
        text += '(';
        for (size_t i = 0; i < event.GetChildren().size(); ++i)
            text += (i ? "," : "") + Shape(*event.GetChildren()[i]);
        text += ')';
    }
    return text;
}

// Joins the trees of one layer's list with blanks, as in "D1(P1(I1)) D2(P2(I2))". An empty list
// gives "", which is what the empty strings in the case table stand for.
std::string Shapes(const CTransactionEventList& events)
{
    std::string text;
    for (size_t i = 0; i < events.size(); ++i)
        text += (i ? " " : "") + Shape(*events[i]);
    return text;
}

// Records commands named by their layer's letter and a number: "I1", "P2", "D3", "V4".
void RecordAll(CTransactionEventHandler& handler, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // Only the first letter selects the layer; the whole name becomes the command name. A name
        // with another first letter records nothing and reports no failure, so a typing error in a
        // table shows up only as a wrong shape.
        switch (name[0])
        {
        // The temporary command lives until the end of this full expression, long enough for the
        // handler to copy it.
        case 'I': EXPECT_TRUE(handler.AddCommand_I(Command(name, INTERFACE_LAYER).get())); break;
        case 'P': EXPECT_TRUE(handler.AddCommand_PS(Command(name, PROTOCOL_STACK_LAYER).get())); break;
        case 'D': EXPECT_TRUE(handler.AddCommand_DCS(Command(name, DEVICE_COMMAND_SET_LAYER).get())); break;
        case 'V': EXPECT_TRUE(handler.AddCommand_VCS(Command(name, VIRTUAL_COMMAND_SET_LAYER).get())); break;
        }
    }
}

// The four layer strings give what still waits in each list after recording; an event adopted by
// an upper one appears only inside that one's tree. A null top means that no transaction can be
// taken.
struct RecordingCase
{
    const char* what;
    std::vector<std::string> recorded;
    const char* vcs;
    const char* dcs;
    const char* ps;
    const char* i;
    const char* top; // the event a transaction would take
};
} // namespace

TEST(TransactionEventHandler, LinksUpperCommandsToTheLowerCommandsWaiting)
{
    // In the third case D1 takes P1 with I1 below it. I2 then waits, but D2 finds no protocol
    // event and is discarded, so I2 stays in its list. The top is still D1, although I2 was
    // recorded later: the highest layer holding events decides, and within it the last event.
    const RecordingCase cases[] = {
        {"a full exchange",
         {"I1", "I2", "P1", "I3", "I4", "P2", "D1", "V1"},
         "V1(D1(P1(I1,I2),P2(I3,I4)))",
         "",
         "",
         "",
         "V1"},
        {"protocol command with nothing below is discarded; the next upper adopts what follows",
         {"P1", "I1", "D1"},
         "",
         "D1(I1)",
         "",
         "",
         "D1"},
        {"device commands after the first adopt only protocol events",
         {"I1", "P1", "D1", "I2", "D2"},
         "",
         "D1(P1(I1))",
         "",
         "I2",
         "D1"},
        {"a second device command adopts the protocol events waiting",
         {"I1", "P1", "D1", "I2", "P2", "D2"},
         "",
         "D1(P1(I1)) D2(P2(I2))",
         "",
         "",
         "D2"},
        {"a virtual command adopts interface events when nothing else waits",
         {"I1", "I2", "V1"},
         "V1(I1,I2)",
         "",
         "",
         "",
         "V1"},
        {"a virtual command with nothing below is discarded", {"V1"}, "", "", "", "", nullptr},
        {"only interface events: the last one is the top", {"I1", "I2"}, "", "", "", "I1 I2", "I2"},
        {"two virtual commands: the later is the top",
         {"I1", "V1", "I2", "V2"},
         "V1(I1) V2(I2)",
         "",
         "",
         "",
         "V2"},
    };
    for (const RecordingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new handler for each case, so that events left waiting by one case are not adopted in
        // the next.
        CTransactionEventHandler handler;
        RecordAll(handler, c.recorded);
        EXPECT_EQ(Shapes(handler.GetEvents_VCS()), c.vcs);
        EXPECT_EQ(Shapes(handler.GetEvents_DCS()), c.dcs);
        EXPECT_EQ(Shapes(handler.GetEvents_PS()), c.ps);
        EXPECT_EQ(Shapes(handler.GetEvents_I()), c.i);

        CTransaction transaction;
        // One comparison covers both outcomes: the take must succeed exactly when the case names a
        // top.
        EXPECT_EQ(handler.TakeTransaction(&transaction), c.top != nullptr);
        if (c.top)
        {
            ASSERT_NE(transaction.GetEventData(), nullptr);
            const std::string shape = Shape(*transaction.GetEventData());
            // Only the root's name is compared. For "V1(I1,I2)" find gives 2 and leaves "V1"; for
            // a leaf such as "I2" it gives npos, and substr keeps the whole text.
            EXPECT_EQ(shape.substr(0, shape.find('(')), c.top);
        }
    }
}

TEST(TransactionEventHandler, RefusesNullCommandsAndEmptyTakes)
{
    CTransactionEventHandler handler;
    EXPECT_FALSE(handler.AddCommand_I(nullptr));
    EXPECT_FALSE(handler.AddCommand_PS(nullptr));
    EXPECT_FALSE(handler.AddCommand_DCS(nullptr));
    EXPECT_FALSE(handler.AddCommand_VCS(nullptr));
    CTransaction transaction;
    EXPECT_FALSE(handler.TakeTransaction(&transaction));
    // With an event waiting, the null target is the only reason left for the next take to fail.
    // Clear then drops that event, so a valid target gets nothing either.
    RecordAll(handler, {"I1"});
    EXPECT_FALSE(handler.TakeTransaction(nullptr));
    handler.Clear();
    EXPECT_FALSE(handler.TakeTransaction(&transaction));
}

TEST(TransactionEventData, LayerEventsKeepACopyOfTheCommand)
{
    auto pCommand = Command("GetObject", VIRTUAL_COMMAND_SET_LAYER, 0x10001);
    CTransactionEventData_VCS event;
    event.SetCommand(pCommand.get());
    // Renaming the source after SetCommand would show through if the event had kept the pointer
    // instead of a copy.
    pCommand->SetCommandName("changed afterwards");
    ASSERT_NE(event.GetCommand(), nullptr);
    EXPECT_EQ(event.GetCommand()->GetCommandName(), "GetObject");
    EXPECT_EQ(event.GetCommand()->GetCommandId(), 0x10001u);

    // Text given to a layer event is read into its copy.
    event.SetText("<Command Name=\"Read\" Layer=\"Device Layer\" CommandId=\"5\"><ParameterInfo/></Command>");
    // The XML replaces name and layer of the held command: "Device Layer" is read as
    // DEVICE_COMMAND_SET_LAYER. A null text afterwards leaves the command as it was.
    EXPECT_EQ(event.GetCommand()->GetCommandName(), "Read");
    EXPECT_EQ(event.GetCommand()->GetLayerId(), DEVICE_COMMAND_SET_LAYER);
    event.SetText(nullptr);
    EXPECT_EQ(event.GetCommand()->GetCommandName(), "Read");

    event.SetCommand(nullptr);
    EXPECT_EQ(event.GetCommand(), nullptr);
    CXXMLFile file;
    // Without a command the event has nothing to write and returns no element, even with a valid
    // file and parent.
    EXPECT_EQ(event.WriteXml(&file, file.GetRoot()), nullptr);
}

TEST(TransactionEventData, CopiesArePlainNodesWithTextsAndShape)
{
    CTransactionEventData_DCS top;
    top.SetCommand(Command("D1", DEVICE_COMMAND_SET_LAYER).get());
    CTransactionEventList below;
    // Three entries with a null in the middle: AdoptChildren takes over the two real nodes, skips
    // the null and leaves the source list empty.
    below.push_back(std::make_unique<CTransactionEventData>());
    below.back()->SetText("first");
    below.push_back(nullptr);
    below.push_back(std::make_unique<CTransactionEventData_Interface>());
    below.back()->SetText("ignored by a layer event without command");
    top.AdoptChildren(&below);
    EXPECT_TRUE(below.empty());
    ASSERT_EQ(top.GetChildren().size(), 2u);

    // The clone is made of plain nodes whatever the source's type, so D1's command is not carried
    // over. The text "first" is, and the layer event without a command contributes an empty text.
    std::unique_ptr<CTransactionEventData> pCopy = CTransactionEventData::Clone(&top);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetCommand(), nullptr);
    ASSERT_EQ(pCopy->GetChildren().size(), 2u);
    EXPECT_EQ(pCopy->GetChildren()[0]->GetText(), "first");
    EXPECT_EQ(pCopy->GetChildren()[1]->GetText(), "");
    EXPECT_EQ(CTransactionEventData::Clone(nullptr), nullptr);

    // A node assigned from its own child keeps an intact copy of it.
    CTransactionEventData parent;
    CTransactionEventList one;
    one.push_back(std::make_unique<CTransactionEventData>(*pCopy));
    parent.AdoptChildren(&one);
    // The source belongs to the target's own child list. If the assignment released the old
    // children before copying, it would read a destroyed node; afterwards the parent holds the two
    // grandchildren directly.
    parent = *parent.GetChildren()[0];
    EXPECT_EQ(parent.GetChildren().size(), 2u);
    EXPECT_EQ(parent.GetChildren()[0]->GetText(), "first");

    // A transaction copy writes no text: its tree holds no commands.
    CTransaction transaction;
    transaction.SetEventData(CTransactionEventData::Clone(&top));
    std::string text = "untouched";
    // The failed write must leave the caller's string alone, and a null target is refused as well.
    EXPECT_FALSE(transaction.GetXmlText(&text));
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(transaction.GetXmlText(nullptr));
}

TEST(Transaction, XmlTextNestsTheLowerCommandsAfterTheParameters)
{
    CTransactionEventHandler handler;
    auto pTop = Command("GetObject", VIRTUAL_COMMAND_SET_LAYER, 0x10001);
    pTop->AddParameter(0, "Index", ODT_UINT16);
    // The three lower commands are recorded first, since an upper command adopts only what already
    // waits: the result is GetObject over D1 over P1 over I1.
    RecordAll(handler, {"I1", "P1", "D1"});
    EXPECT_TRUE(handler.AddCommand_VCS(pTop.get()));
    CTransaction transaction;
    ASSERT_TRUE(handler.TakeTransaction(&transaction));
    std::string text;
    ASSERT_TRUE(transaction.GetXmlText(&text));
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the command element.
    EXPECT_EQ(text.rfind("<Command ", 0), 0u) << "no declaration before the document element";
    const size_t parameters = text.find("<ParameterInfo");
    const size_t device = text.find("Name=\"D1\"");
    const size_t protocol = text.find("Name=\"P1\"");
    const size_t interface = text.find("Name=\"I1\"");
    ASSERT_NE(parameters, std::string::npos);
    EXPECT_LT(parameters, device);
    EXPECT_LT(device, protocol);
    EXPECT_LT(protocol, interface);
    EXPECT_NE(text.find("Name=\"GetObject\""), std::string::npos);
    // The id 0x10001 is written in decimal: 65536 + 1 = 65537.
    EXPECT_NE(text.find("CommandId=\"65537\""), std::string::npos);
}

TEST(Journals, KeepACopyOfEachTransaction)
{
    CTransactionEventHandler handler;
    RecordAll(handler, {"I1"});
    CTransaction transaction;
    ASSERT_TRUE(handler.TakeTransaction(&transaction));

    CFileJournal file;
    file.SetFileName("journal.xml");
    CCallbackJournal silent; // without callback: keeps the copy, calls nothing
    CEventJournal unheard;   // without sink: keeps the copy, fires nothing
    // The journals are reached through their common base. Each gets the same transaction and then
    // a null one, and the count of 1 shows that the null was not stored.
    for (CJournal* pJournal : std::vector<CJournal*>{&file, &silent, &unheard})
    {
        pJournal->AddTransaction(&transaction);
        pJournal->AddTransaction(nullptr);
        EXPECT_EQ(pJournal->GetTransactionCount(), 1u);
    }
    EXPECT_EQ(file.GetFileName(), "journal.xml");
}

}  // namespace
}  // namespace TransactionTestLocal
