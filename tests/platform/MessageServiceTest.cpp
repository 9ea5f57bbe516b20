#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/MessageService.h"

namespace MessageServiceTestLocal
{
namespace
{

// Without a handler nobody sees the box: one that informs is confirmed, one that asks is
// declined unless it names a later default button of its own. The default button is what a user
// who just confirms would answer.
TEST(MessageService, WithoutHandlerLogsTextAndAnswersAsNobodyThere)
{
    std::vector<std::string> lines;
    const LogSink previousSink = SetLogSink([&](const std::string& line) { lines.push_back(line); });
    const MessageBoxHandler previousHandler = SetMessageBoxHandler(nullptr);

    const struct
    {
        UINT type;
        int byDefault;
        int unattended;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK, IDOK},
        {MB_OKCANCEL, IDOK, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, IDCANCEL},
        {MB_YESNO, IDYES, IDNO},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO, IDNO},
        {MB_YESNOCANCEL, IDYES, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES, IDNO}, // a third button it does not have: no choice
        {MB_OK | MB_DEFBUTTON4, IDOK, IDOK},
    };
    for (const auto& c : cases)
    {
        lines.clear();
        EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.byDefault) << c.type;
        EXPECT_EQ(MessageBox("Value is too large!", "Data Conversion", c.type), c.unattended) << c.type;
        EXPECT_EQ(lines, std::vector<std::string>{"Data Conversion: Value is too large!"});
    }

    SetMessageBoxHandler(previousHandler);
    SetLogSink(previousSink);
}

TEST(MessageService, InstalledHandlerAnswersAndCanBeRemoved)
{
    std::vector<std::string> seen;
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&](const std::string& text, const std::string& caption, UINT type) {
            seen.push_back(caption + "|" + text + "|" + std::to_string(type));
            return IDNO;
        });
    EXPECT_EQ(AppMessageBox("Text", MB_YESNO), IDNO);
    EXPECT_EQ(seen, std::vector<std::string>{ApplicationTitle() + "|Text|" + std::to_string(MB_YESNO)});
    EXPECT_FALSE(ApplicationTitle().empty());

    // Removing it restores the default, which answers without asking anyone.
    const LogSink previousSink = SetLogSink([](const std::string&) {});
    EXPECT_TRUE(static_cast<bool>(SetMessageBoxHandler(nullptr)));
    EXPECT_EQ(MessageBox("Text", "Caption", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox("Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(seen.size(), 1u);
    SetLogSink(previousSink);
    SetMessageBoxHandler(previous);
}

}  // namespace
}  // namespace MessageServiceTestLocal
