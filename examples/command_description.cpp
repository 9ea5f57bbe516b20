// Prints the command description of the "DRIVE 2" standard group: the XML text in which the
// virtual device lists its command sets and the commands with their parameters.
#include <cstdio>
#include <string>

#include "commands/CommandGroupsStandard_VCS.h"
#include "core/XXMLFile.h"

int main()
{
    CCommandGroupStandard_VCS_Drive2 group;

    CXXMLFile file;
    CXXMLFile::CElement* pCommandInfo = file.AddElement(file.GetRoot());
    file.SetElementName(pCommandInfo, "CommandInfo");
    if (!group.WriteCommandGroupXml(&file, pCommandInfo))
    {
        std::fprintf(stderr, "the group wrote no description\n");
        return 1;
    }

    std::string text;
    if (!file.WriteText(&text))
    {
        for (const std::string& message : file.GetMessages())
            std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}
