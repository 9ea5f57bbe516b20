// The memory an import takes follows the size of its file, a few times over, whatever its lines
// are. Each import runs in a child: this test program made anew, which imports one file against
// its own simulated device and then gives its peak resident size as the system counts it from
// the program's start (VmHWM). The same child with a file of a few lines gives what the program
// and its simulated world take without the file, so that the difference is what the file took.
// (wait4's figure would not do: it keeps the memory of the process the child was forked from.)
//
// None of the files reads as far as the device: the DCF files hold no object lists, and the XDC
// file's objects give no firmware version to adapt them to. Its whole object list is read first.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessWorld.h"

extern char** environ;

namespace ImportPeakMemoryTestLocal
{
namespace
{
using namespace processworld;

// GCC says so by a macro, clang by a feature.
#if defined(__SANITIZE_THREAD__)
constexpr bool k_UnderThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool k_UnderThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool k_UnderThreadSanitizer = false;
#endif

// What the child imports: "dcf:" or "xdc:" and the file's path.
constexpr char k_ChildVariable[] = "ZUNA_IMPORT_PEAK_CHILD";

std::string Repeated(const std::string& head, const std::string& line, size_t bytes)
{
    std::string text = head;
    text.reserve(bytes + line.size());
    while (text.size() + line.size() <= bytes)
        text += line;
    return text;
}

// An XDC file of the device part alone, its objects records of 200 sub-objects each.
std::string XdcOf(size_t objects)
{
    ObjectTable table;
    table.reserve(objects);
    for (size_t i = 0; i < objects; ++i)
        table.push_back({static_cast<WORD>(0x3000 + i / 200), static_cast<BYTE>(i % 200 + 1), 0x0007, 0,
                         static_cast<uint64_t>(i)});
    return XdcText(table, {});
}

// The child's part: the import of the file as a host starts it, against the device of its kind.
void ImportInChild(const std::string& request)
{
    const bool xdc = request.compare(0, 4, "xdc:") == 0;
    const std::string path = request.substr(4);
    CProcessWorld w(xdc ? Target::Plc2OverSerialV2 : Target::Drive2OverCanOpen, xdc ? "ZUNA2 P" : "ZUNA2");
    const auto result = w.Import(path);
    ASSERT_TRUE(result.started);
    EXPECT_NE(result.state, PROCESS_STATE_SUCCESSFUL);
    // A DCF is parsed whole and then found without its lists; an XDC file's list is read whole.
    const std::vector<std::string> reported = w.Reported();
    if (xdc)
        EXPECT_TRUE(reported.empty() || reported.front().compare(0, 5, "file ") != 0)
            << ::testing::PrintToString(reported);
    else
        EXPECT_EQ(reported, std::vector<std::string>{"file 1 " + path + " Failed Reading File"});
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            std::cout << "peak " << std::strtol(line.c_str() + 6, nullptr, 10) << " KiB" << std::endl;
}

std::string CurrentTest()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Runs the current test again in a child that imports the file; the child's peak resident size
// in KiB, or -1 when it did not pass (its output then goes to *output).
long ChildPeak(const std::string& request, const std::string& outputPath, std::string* output)
{
    std::vector<std::string> arguments;
#ifdef ZUNA_TEST_EMULATOR
    if (std::string(ZUNA_TEST_EMULATOR).size() > 0)
        arguments.push_back(ZUNA_TEST_EMULATOR); // the 32-bit tree's programs run under qemu-i386
#endif
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    arguments.push_back(std::string(self, static_cast<size_t>(length)));
    arguments.push_back("--gtest_filter=" + CurrentTest());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // AddressSanitizer keeps freed memory aside for a while (its quarantine), which would count
    // every piece of a list read in pieces as if all were held at once: the child goes without.
    std::string sanitizer = "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
    {
        if (std::string(*variable).compare(0, 13, "ASAN_OPTIONS=") == 0)
            sanitizer = *variable + std::string(":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        else
            variables.emplace_back(*variable);
    }
    variables.push_back(sanitizer);
    variables.push_back(std::string(k_ChildVariable) + "=" + request);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0)
        {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
    const size_t peak = output->find("peak ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output->find("[  PASSED  ] 1 test") == std::string::npos ||
        peak == std::string::npos)
        return -1;
    return std::strtol(output->c_str() + peak + 5, nullptr, 10);
}

TEST(ImportPeakMemory, FollowsTheFileSizeWhateverItsLines)
{
    if (const char* request = std::getenv(k_ChildVariable))
    {
        ImportInChild(request);
        return;
    }
    // The race detector keeps shadow memory several times each byte the program touches: the
    // peak would measure that. The other trees, the address sanitizer's among them, measure it.
    if (k_UnderThreadSanitizer)
        GTEST_SKIP() << "the peak resident size under ThreadSanitizer is its shadow memory";
    CTemporaryFolder folder;
    constexpr size_t k_DcfBytes = size_t(8) << 20;
    struct SRow
    {
        const char* what;
        const char* kind;
        std::string text;
        std::string small; // a few lines of the same kind, for what the child takes without the file
    };
    const SRow rows[] = {
        {"DCF of empty sections", "dcf", Repeated("", "[A]\n", k_DcfBytes), "[A]\n[A]\n"},
        {"DCF of key lines", "dcf", Repeated("[A]\n", "k=\n", k_DcfBytes), "[A]\nk=\n"},
        {"DCF of comments", "dcf", Repeated("", ";\n", k_DcfBytes), ";\n"},
        {"XDC of many objects", "xdc", XdcOf(20000), XdcOf(2)},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string file = folder.File(std::string("big.") + row.kind);
        const std::string small = folder.File(std::string("small.") + row.kind);
        CTemporaryFolder::WriteBytes(file, std::vector<BYTE>(row.text.begin(), row.text.end()));
        CTemporaryFolder::WriteBytes(small, std::vector<BYTE>(row.small.begin(), row.small.end()));
        std::string output;
        const long without = ChildPeak(std::string(row.kind) + ":" + small, folder.File("child.txt"), &output);
        ASSERT_GT(without, 0) << output;
        const long with = ChildPeak(std::string(row.kind) + ":" + file, folder.File("child.txt"), &output);
        ASSERT_GT(with, 0) << output;
        const double fileKiB = static_cast<double>(row.text.size()) / 1024;
        const double taken = static_cast<double>(with - without);
        std::cout << row.what << ": " << static_cast<long>(fileKiB) << " KiB file, " << static_cast<long>(taken)
                  << " KiB taken (" << taken / fileKiB << " times)" << std::endl;
        // A few times the file: some 2 to 3.6 times in either build, up to 5 under the address
        // sanitizer (whose allocator adds to each block); a model of an object a line takes 16 to 32.
        EXPECT_LE(taken, 6 * fileKiB);
    }
}
} // namespace
} // namespace ImportPeakMemoryTestLocal
