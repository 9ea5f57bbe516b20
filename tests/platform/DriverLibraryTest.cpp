#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/DriverLibrary.h"
#include "platform/Log.h"
#include "platform/Module.h"

namespace DriverLibraryTestLocal
{
namespace
{

namespace
{
const std::string kDriverFolder = ZUNA_TEST_DRIVER_DIR;

// Sets or clears an environment variable for the life of the object.
class CEnvironment
{
public:
    CEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* previous = std::getenv(name))
        {
            m_had = true;
            m_previous = previous;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvironment()
    {
        if (m_had)
            setenv(m_name.c_str(), m_previous.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_previous;
    bool m_had = false;
};

// A temporary working directory holding a copy of the test driver, as a planted library would.
class CPlantedWorkingDirectory
{
public:
    CPlantedWorkingDirectory()
    {
        char pattern[] = "/tmp/zuna-cwd-XXXXXX";
        m_folder = mkdtemp(pattern) ? pattern : "";
        m_previous = std::filesystem::current_path();
        std::filesystem::copy_file(kDriverFolder + "/libtestdriver.so", m_folder + "/libtestdriver.so");
        std::filesystem::current_path(m_folder);
    }
    ~CPlantedWorkingDirectory()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::string m_folder;
    std::filesystem::path m_previous;
};
} // namespace

TEST(DriverLibrary, NamesMapToSharedObjects)
{
    const struct
    {
        const char* name;
        const char* sharedObject;
    } cases[] = {
        {"ftd2xx.dll", "libftd2xx.so"},     {"vcinpl.dll", "libvcinpl.so"},
        {"vxlapi64.dll", "libvxlapi64.so"}, {"Vci11un6.dll", "libvci11un6.so"},
        {"NiCan.DLL", "libnican.so"},       {"canlib32.dll", "libcanlib32.so"},
        {"hid", "libhid.so"},               {"", ""},
        {".dll", ""},                       {"../evil.dll", ""},
        {"sub/ftd2xx.dll", ""},             {"c:\\drivers\\ftd2xx.dll", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriverSharedObjectName(c.name), c.sharedObject) << c.name;
}

TEST(DriverLibrary, LoadsFromTheDriverPathAndResolvesEntryPoints)
{
    // Relative and missing folders are passed over.
    const std::string path = "relative/folder::/nonexistent:" + kDriverFolder;
    CEnvironment driverPath("ZUNAPCMD_DRIVER_PATH", path.c_str());
    CDriverLibrary library;
    ASSERT_TRUE(library.Load("TestDriver.dll")) << library.GetLastError();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(std::filesystem::path(library.GetLoadedPath()), std::filesystem::path(kDriverFolder) / "libtestdriver.so");

    int (*answer)() = nullptr;
    ASSERT_TRUE(library.GetEntryPoint("TestDriverAnswer", answer));
    EXPECT_EQ(answer(), 42);
    void* missing = library.GetEntryPoint("TestDriverMissing");
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(library.GetLastError().find("TestDriverMissing"), std::string::npos);

    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetEntryPoint("TestDriverAnswer"), nullptr);
}

TEST(DriverLibrary, MissingOrBrokenLibrariesAreReported)
{
    char pattern[] = "/tmp/zuna-drivers-XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "";
    std::ofstream(folder + "/libbroken.so") << "not a shared object";
    CEnvironment driverPath("ZUNAPCMD_DRIVER_PATH", folder.c_str());
    // The log names a library once per process: names of this run's own are logged here
    // whatever ran before (in lower case, as the names map to shared objects).
    std::string own = folder.substr(folder.rfind('-') + 1);
    std::transform(own.begin(), own.end(), own.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string missing = "nosuchdriver" + own;
    const std::string outside = "../broken" + own + ".dll";

    std::vector<std::string> log;
    const LogSink previous = SetLogSink([&log](const std::string& line) { log.push_back(line); });
    CDriverLibrary library;
    EXPECT_FALSE(library.Load(missing + ".dll"));
    EXPECT_NE(library.GetLastError().find("lib" + missing + ".so"), std::string::npos);
    const std::string firstMiss = library.GetLastError();
    EXPECT_FALSE(library.Load("broken.dll"));
    EXPECT_NE(library.GetLastError().find("libbroken.so"), std::string::npos);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.Load(outside));
    // The log names each library with the loader's reason, once however often it is tried; a
    // second try at once gives the same reason.
    EXPECT_FALSE(library.Load(missing + ".dll"));
    EXPECT_EQ(library.GetLastError(), firstMiss);
    SetLogSink(previous);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("lib" + missing + ".so"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("cannot open shared object file"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(folder + "/libbroken.so: "), std::string::npos) << log[1];
    EXPECT_NE(log[2].find(outside), std::string::npos) << log[2];
    std::filesystem::remove_all(folder);
}

// A name the system does not know is not searched for again at once, but the driver path is:
// a library put there loads at the next try.
TEST(DriverLibrary, ALibraryNotFoundLoadsOnceItIsOnTheDriverPath)
{
    char pattern[] = "/tmp/zuna-drivers-XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "";
    CEnvironment driverPath("ZUNAPCMD_DRIVER_PATH", folder.c_str());
    CDriverLibrary library;
    EXPECT_FALSE(library.Load("latedriver.dll"));
    std::filesystem::copy_file(kDriverFolder + "/libtestdriver.so", folder + "/liblatedriver.so");
    ASSERT_TRUE(library.Load("latedriver.dll")) << library.GetLastError();
    EXPECT_EQ(std::filesystem::path(library.GetLoadedPath()), std::filesystem::path(folder) / "liblatedriver.so");
    library.Unload();
    std::filesystem::remove_all(folder);
}

// Two threads that load one library at once (as two communications opened at once load their
// vendor's driver) both load it, from the same file: the second load of a library that the
// first has mapped reads nothing of the loader's records that the first one wrote.
TEST(DriverLibrary, TwoThreadsLoadingOneLibraryAtOnceBothLoadIt)
{
    char pattern[] = "/tmp/zuna-drivers-XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "";
    ASSERT_FALSE(folder.empty());
    // A name of this run's own, which nothing has loaded before.
    std::string name = "paralleldriver" + folder.substr(folder.rfind('-') + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::filesystem::copy_file(kDriverFolder + "/libtestdriver.so", folder + "/lib" + name + ".so");
    CEnvironment driverPath("ZUNAPCMD_DRIVER_PATH", folder.c_str());
    CDriverLibrary libraries[2];
    bool loaded[2] = {};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            loaded[i] = libraries[i].Load(name + ".dll");
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(loaded[i]) << libraries[i].GetLastError();
        EXPECT_EQ(std::filesystem::path(libraries[i].GetLoadedPath()),
                  std::filesystem::path(folder) / ("lib" + name + ".so"));
        int (*answer)() = nullptr;
        ASSERT_TRUE(libraries[i].GetEntryPoint("TestDriverAnswer", answer));
        EXPECT_EQ(answer(), 42);
    }
    for (CDriverLibrary& library : libraries)
        library.Unload();
    std::filesystem::remove_all(folder);
}

// Threads that load and unload one library over and over, as parallel opens and closes of a
// communication do: each load runs on a fresh mapping whose constructor has run once, and the
// loads and unloads are ordered where a race detector sees it (the loader's own lock it does
// not), so that the constructor's writes after another thread's unload are no race to it.
TEST(DriverLibrary, ParallelLoadsAndUnloadsOfOneLibraryAreOrdered)
{
    CEnvironment driverPath("ZUNAPCMD_DRIVER_PATH", kDriverFolder.c_str());
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < 4)
                std::this_thread::yield();
            for (int round = 0; round < 100; ++round)
            {
                CDriverLibrary library;
                int (*loads)() = nullptr;
                if (!library.Load("testdriver.dll") || !library.GetEntryPoint("TestDriverLoads", loads) || loads() != 1)
                    failures.fetch_add(1);
                library.Unload();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// A library that the system search finds is named by the file the loader took for it, also when
// that file was loaded before under another name: libxml2, which this program links by its
// versioned name, and which the search finds by its unversioned one.
TEST(DriverLibrary, ALibraryTheSystemFindsIsNamedByTheFileTheLoaderTook)
{
    CEnvironment driverPath("ZUNAPCMD_DRIVER_PATH", nullptr);
    CDriverLibrary library;
    ASSERT_TRUE(library.Load("xml2.dll")) << library.GetLastError();
    Dl_info linked{};
    ASSERT_NE(dladdr(library.GetEntryPoint("xmlParseMemory"), &linked), 0);
    ASSERT_NE(linked.dli_fname, nullptr);
    EXPECT_EQ(library.GetLoadedPath(), linked.dli_fname);
    EXPECT_EQ(library.GetLoadedPath().front(), '/');
}

TEST(DriverLibrary, NeverLoadsFromTheWorkingDirectory)
{
    CPlantedWorkingDirectory planted;
    CEnvironment ran("ZUNA_TEST_DRIVER_RAN", nullptr);
    CDriverLibrary library;
    for (const char* driverPath : {".", "", "./"})
    {
        CEnvironment path("ZUNAPCMD_DRIVER_PATH", driverPath);
        EXPECT_FALSE(library.Load("testdriver.dll")) << driverPath << ": " << library.GetLoadedPath();
    }
    {
        // A relative entry of the system's search path would reach the working directory.
        CEnvironment path("ZUNAPCMD_DRIVER_PATH", nullptr);
        CEnvironment systemPath("LD_LIBRARY_PATH", "/nonexistent::lib");
        EXPECT_FALSE(library.Load("testdriver.dll"));
        EXPECT_NE(library.GetLastError().find("working directory"), std::string::npos);
    }
    EXPECT_EQ(std::getenv("ZUNA_TEST_DRIVER_RAN"), nullptr) << "code of the planted library ran";

    // The same name still loads where it belongs.
    CEnvironment path("ZUNAPCMD_DRIVER_PATH", kDriverFolder.c_str());
    EXPECT_TRUE(library.Load("testdriver.dll")) << library.GetLastError();
}

TEST(DriverLibrary, TheLibrarysOwnFolderComesAfterTheDriverPath)
{
    // The production HID service sits beside the library, and so beside the test programs that
    // link it.
    const std::filesystem::path ownFolder = std::filesystem::path(GetOwnModulePath()).parent_path();
    CDriverLibrary library;
    {
        CEnvironment path("ZUNAPCMD_DRIVER_PATH", nullptr);
        ASSERT_TRUE(library.Load("hid.dll")) << library.GetLastError();
        EXPECT_EQ(std::filesystem::path(library.GetLoadedPath()), ownFolder / "libhid.so");
    }
    // One named on the driver path wins.
    CEnvironment path("ZUNAPCMD_DRIVER_PATH", ZUNASIM_DRIVER_DIR);
    ASSERT_TRUE(library.Load("setupapi.dll")) << library.GetLastError();
    EXPECT_EQ(std::filesystem::path(library.GetLoadedPath()), std::filesystem::path(ZUNASIM_DRIVER_DIR) / "libsetupapi.so");
}

}  // namespace
}  // namespace DriverLibraryTestLocal
