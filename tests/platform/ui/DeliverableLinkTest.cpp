#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace DeliverableLinkTestLocal
{
namespace
{

#ifdef ZUNA_DELIVERABLE
// The library shows windows only through the display module it loads at run time: neither it nor
// anything it links brings X11 or FLTK into a host.
TEST(Deliverable, LinksNeitherX11NorFltk)
{
    FILE* pipe = popen("ldd '" ZUNA_DELIVERABLE "' 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "ldd cannot read " << ZUNA_DELIVERABLE << ": " << output;
    ASSERT_NE(output.find("libc.so"), std::string::npos) << output;
    std::string lower = output;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"libx11", "libxcb", "libfltk", "libxft", "libxrender"})
        EXPECT_EQ(lower.find(name), std::string::npos) << name << " in\n" << output;
}
#endif

}  // namespace
}  // namespace DeliverableLinkTestLocal
