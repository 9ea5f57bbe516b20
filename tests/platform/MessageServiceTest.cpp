#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/MessageService.h"

namespace MessageServiceTestLocal
{
namespace
{

TEST(MessageService, WithoutHandlerLogsTextAndTakesDefaultButton)
{
    std::vector<std::string> lines;
    const LogSink previousSink = SetLogSink([&](const std::string& line) { lines.push_back(line); });
    const MessageBoxHandler previousHandler = SetMessageBoxHandler(nullptr);

    const struct
    {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // a third button it does not have: the first one
        {MB_OK | MB_DEFBUTTON4, IDOK},
    };
    for (const auto& c : cases)
    {
        lines.clear();
        EXPECT_EQ(MessageBox("Value is too large!", "Data Conversion", c.type), c.answer) << c.type;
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
    EXPECT_EQ(MessageBox("Text", "Caption", MB_YESNO), IDYES);
    EXPECT_EQ(seen.size(), 1u);
    SetLogSink(previousSink);
    SetMessageBoxHandler(previous);
}

}  // namespace
}  // namespace MessageServiceTestLocal
