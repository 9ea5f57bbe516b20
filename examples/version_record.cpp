// Prints the version record that is compiled into the library, read the way hosts read it:
// by the library's own file name.
#include <cstdio>

#include "ZunaPCmdVersion.h"
#include "core/FileVersionInformation.h"

int main()
{
    const CFileVersionInformation info(ZUNA_MODULE_FILE_NAME);
    std::printf("Translation     %s\n", info.GetTranslation().c_str());
    std::printf("ProductName     %s\n", info.GetProductName().c_str());
    std::printf("FileDescription %s\n", info.GetFileDescription().c_str());
    std::printf("CompanyName     %s\n", info.GetStringValue("CompanyName").c_str());
    std::printf("FileVersion     %s\n", info.GetFileVersion().c_str());
    std::printf("ProductVersion  %s\n", info.GetProductVersion().c_str());
    return 0;
}
