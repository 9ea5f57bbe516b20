/*
 * Tests the registry store, a tree of keys and typed values kept in one text file and reached
 * through CRegistryKey. The RegistryStore fixture gives each of its tests a fresh folder through
 * an environment variable, which forked children inherit, so they work on the same file. Some
 * tests go only through the key interface; others read or write the file itself to check its
 * escaping, its tolerance of damage and when it is replaced. Child processes report by exit code
 * and leave through _exit, so they neither run the parent's cleanup nor delete the shared folder.
 * The last two tests cover the choice of the folder and when it is made.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RegistryFolder.h"
#include "platform/FifoRelease.h"
#include "platform/Registry.h"

namespace RegistryTestLocal
{
namespace
{

namespace
{
using R = ERegistryResult;

std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, so
// callers look for expected text in the result.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Collects names by index from 0 until a call does not succeed, which normally is NoMoreItems. Any
// other failure also ends the list, so a key that has gone gives an empty one.
std::vector<std::string> Subkeys(const CRegistryKey& key)
{
    std::vector<std::string> names;
    std::string name;
    for (DWORD i = 0; key.EnumerateSubkey(i, name) == R::Success; ++i)
        names.push_back(name);
    return names;
}

// Works like Subkeys, but for values; type and data are fetched because the call requires them and
// are then dropped.
std::vector<std::string> ValueNames(const CRegistryKey& key)
{
    std::vector<std::string> names;
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    for (DWORD i = 0; key.EnumerateValue(i, name, type, data) == R::Success; ++i)
        names.push_back(name);
    return names;
}

// Runs the body in a child process; true when it exited with 0.
template <typename Body>
bool InChild(Body body)
{
    // The body runs in the child alone and its result travels back as the exit code. Assertions
    // inside it would not reach the parent's test result, so bodies return a bool.
    const pid_t child = fork();
    if (child == 0)
        _exit(body() ? 0 : 1);
    // Death by a signal counts as failure, as does a failed fork: WIFEXITED must hold before the
    // exit code means anything.
    int status = -1;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class RegistryStore : public ::testing::Test
{
protected:
    // A new fixture object is made for each test, so the store starts out missing every time.
    CTemporaryRegistryFolder m_folder;
};
} // namespace

TEST_F(RegistryStore, StringsCountTheirTerminatorAndDwordsAreFourBytes)
{
    CRegistryKey key;
    ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser, "Software\\tarlo systems\\UsbDeviceInfoHandling\\Ftd2xxDeviceInfo 0"), R::Success);
    // The empty name is the key's own default value, an ordinary entry for reading and writing.
    EXPECT_EQ(key.SetString("", "USB0"), R::Success);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(key.QueryValue("", type, data), R::Success);
    EXPECT_EQ(type, kRegistryString);
    EXPECT_EQ(data, (std::vector<BYTE>{'U', 'S', 'B', '0', 0}));

    // A caller that lays out its own text (two terminating zeros) gets exactly those bytes.
    const BYTE twoZeros[] = {'F', 'T', '1', 0, 0};
    EXPECT_EQ(key.SetValue("SerialNumber", kRegistryString, twoZeros, sizeof twoZeros), R::Success);
    ASSERT_EQ(key.QueryValue("serialnumber", type, data), R::Success);
    // The raw size keeps both zeros, 3 + 2 = 5, while QueryString stops before the terminator and
    // returns "FT1".
    EXPECT_EQ(data.size(), 5u);
    std::string text;
    EXPECT_EQ(key.QueryString("SerialNumber", text), R::Success);
    EXPECT_EQ(text, "FT1");

    EXPECT_EQ(key.SetDword("LocationId", 0x12345678), R::Success);
    ASSERT_EQ(key.QueryValue("LocationId", type, data), R::Success);
    EXPECT_EQ(type, kRegistryDword);
    // Stored with the low byte first, so 0x12345678 becomes 78 56 34 12.
    EXPECT_EQ(data, (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
    DWORD number = 0;
    EXPECT_EQ(key.QueryDword("LocationId", number), R::Success);
    EXPECT_EQ(number, 0x12345678u);

    // A value of another type is reported and not converted, which a caller can tell apart from a
    // missing one.
    EXPECT_EQ(key.QueryDword("SerialNumber", number), R::WrongType);
    EXPECT_EQ(key.QueryString("LocationId", text), R::WrongType);
    EXPECT_EQ(key.QueryString("Missing", text), R::NotFound);
    EXPECT_EQ(key.DeleteValue("LocationId"), R::Success);
    EXPECT_EQ(key.DeleteValue("LocationId"), R::NotFound);
}

TEST_F(RegistryStore, KeysOpenWithoutRegardToCaseAndEnumerateInNameOrder)
{
    CRegistryKey key;
    ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser, "Software\\Tarlo"), R::Success);
    // Created in the order b, A, c and expected back as A, b, c, so the order does not depend on
    // when an entry was made.
    for (const char* name : {"b", "A", "c"})
    {
        CRegistryKey sub;
        ASSERT_EQ(sub.Create(ERegistryRoot::CurrentUser, std::string("Software\\Tarlo\\") + name), R::Success);
        EXPECT_EQ(key.SetDword(name, 1), R::Success);
    }
    EXPECT_EQ(Subkeys(key), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"A", "b", "c"}));
    std::string name;
    // Three subkeys have the indexes 0 to 2; the first index past them ends an enumeration.
    EXPECT_EQ(key.EnumerateSubkey(3, name), R::NoMoreItems);

    // The case given at creation stays; a later write under other case reaches the same entry.
    CRegistryKey again;
    ASSERT_EQ(again.Open(ERegistryRoot::CurrentUser, "SOFTWARE\\tarlo"), R::Success);
    EXPECT_EQ(again.SetDword("B", 2), R::Success);
    // Still three names, and "b" keeps its small letter: writing "B" changed the number and not
    // the name.
    EXPECT_EQ(ValueNames(again), (std::vector<std::string>{"A", "b", "c"}));
    DWORD number = 0;
    EXPECT_EQ(key.QueryDword("b", number), R::Success);
    EXPECT_EQ(number, 2u);

    // The two roots are separate trees.
    CRegistryKey machine;
    EXPECT_EQ(machine.Open(ERegistryRoot::LocalMachine, "Software\\Tarlo"), R::NotFound);
    // A failed Open leaves the object without a key.
    EXPECT_FALSE(machine.IsOpen());
}

TEST_F(RegistryStore, DeleteTreeRemovesEverythingBelow)
{
    CRegistryKey deep;
    ASSERT_EQ(deep.Create(ERegistryRoot::CurrentUser, "Top\\Middle\\Leaf"), R::Success);
    ASSERT_EQ(deep.SetString("", "x"), R::Success);
    CRegistryKey top;
    ASSERT_EQ(top.Open(ERegistryRoot::CurrentUser, "Top"), R::Success);
    ASSERT_EQ(top.SetDword("Kept", 1), R::Success);

    // Removes Middle together with Leaf, found here under another case.
    EXPECT_EQ(top.DeleteTree("middle"), R::Success);
    EXPECT_EQ(top.DeleteTree("Middle"), R::NotFound);
    EXPECT_TRUE(Subkeys(top).empty());
    // A key opened before its deletion reports it gone.
    std::string text;
    EXPECT_EQ(deep.QueryString("", text), R::NotFound);
    // Writing through the old object must not bring the deleted key back.
    EXPECT_EQ(deep.SetString("", "y"), R::NotFound);

    // The object still refers to the deleted Leaf; Create points it at a new key, so it can be
    // used again.
    ASSERT_EQ(deep.Create(ERegistryRoot::CurrentUser, "Top\\Other"), R::Success);
    // An empty name means the contents of the key itself: the subkey Other and the value Kept both
    // go.
    EXPECT_EQ(top.DeleteTree(""), R::Success);
    EXPECT_TRUE(Subkeys(top).empty());
    EXPECT_TRUE(ValueNames(top).empty());
    EXPECT_EQ(top.SetDword("Again", 1), R::Success);  // the key itself stays
}

TEST_F(RegistryStore, BadArgumentsAreRefused)
{
    CRegistryKey key;
    // The path is A, two separators, B. The empty part between them is refused, as is the one
    // before a leading separator.
    EXPECT_EQ(key.Create(ERegistryRoot::CurrentUser, "A\\\\B"), R::InvalidArgument);
    EXPECT_EQ(key.Create(ERegistryRoot::CurrentUser, "\\A"), R::InvalidArgument);
    // 255 characters are the most a key name may have: 256 are refused here and 255 accepted
    // below.
    EXPECT_EQ(key.Create(ERegistryRoot::CurrentUser, std::string(256, 'k')), R::InvalidArgument);
    EXPECT_EQ(key.SetDword("x", 1), R::NotFound);  // not open
    ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser, std::string(255, 'k')), R::Success);
    // A null pointer goes only with a size of 0, which stores an empty value as the last line of
    // this test shows.
    EXPECT_EQ(key.SetValue("x", kRegistryBinary, nullptr, 4), R::InvalidArgument);
    // One byte more than 1 MiB, which is over the size allowed for a value.
    std::vector<BYTE> huge(1024 * 1024 + 1);
    EXPECT_EQ(key.SetValue("x", kRegistryBinary, huge.data(), huge.size()), R::InvalidArgument);
    EXPECT_EQ(key.SetValue("empty", kRegistryBinary, nullptr, 0), R::Success);
}

TEST_F(RegistryStore, AnyNameAndByteSurvivesTheFile)
{
    // Holds the characters that have a meaning in the file format, a line break that would split
    // the entry, and a byte outside ASCII.
    const std::string oddName = "quote\" percent% [bracket]\\ line\nend \xB5s";
    // The length 17 is given because the text contains a zero byte; without it the string would
    // end after "zero". The "%20" must come back as three characters and not be decoded to a
    // space.
    std::vector<BYTE> data = Bytes(std::string("zero\0inside\xFF\r\n%20", 17));
    {
        CRegistryKey key;
        ASSERT_EQ(key.Create(ERegistryRoot::LocalMachine, "Odd [key] 100%\\\xB5"), R::Success);
        ASSERT_EQ(key.SetValue(oddName, kRegistryBinary, data.data(), data.size()), R::Success);
        // Type 7 has no name in this test; it shows that the number of a type is kept as given.
        ASSERT_EQ(key.SetValue("typed", 7, data.data(), 3), R::Success);
    }
    // The file is plain text lines, one per key and value.
    const std::string text = ReadFile(m_folder.StoreFile());
    // The byte values themselves are checked: apart from line breaks, printable ASCII only, so
    // even a stored \r must have been escaped.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    // Characters with a meaning in the file appear as % and two hexadecimal digits: [ is %5B, ] is
    // %5D, % is %25 and the byte 0xB5 is %B5. The backslash between two key names stays as it is.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Odd %5Bkey%5D 100%25\\%B5]"), std::string::npos) << text;

    CRegistryKey key;
    // A new object under another case, opened after the writing one is gone, so the data has to
    // come from the store.
    ASSERT_EQ(key.Open(ERegistryRoot::LocalMachine, "odd [KEY] 100%\\\xB5"), R::Success);
    DWORD type = 0;
    std::vector<BYTE> read;
    ASSERT_EQ(key.QueryValue(oddName, type, read), R::Success);
    EXPECT_EQ(type, kRegistryBinary);
    EXPECT_EQ(read, data);
    ASSERT_EQ(key.QueryValue("typed", type, read), R::Success);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(read.size(), 3u);
}

// The store is rewritten whole for a change; creating a key that is there already, setting a
// value to what it holds and emptying an empty key are none.
TEST_F(RegistryStore, CreatingAPresentKeyLeavesTheStoreUnwritten)
{
    CRegistryKey key;
    ASSERT_EQ(key.Create(ERegistryRoot::LocalMachine, "Hardware\\Ports"), R::Success);
    ASSERT_EQ(key.SetString("/dev/ttyS0", "COM1"), R::Success);
    const std::string before = ReadFile(m_folder.StoreFile());
    // The inode number serves as witness: a save puts a new file in the place of the old one, so
    // an unchanged number means that no save took place. Comparing the text would not notice a
    // rewrite with equal contents.
    struct stat written{};
    ASSERT_EQ(stat(m_folder.StoreFile().c_str(), &written), 0);

    CRegistryKey again;
    ASSERT_EQ(again.Create(ERegistryRoot::LocalMachine, "HARDWARE\\ports"), R::Success);
    struct stat now{};
    ASSERT_EQ(stat(m_folder.StoreFile().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, written.st_ino) << "the store was written again";
    ASSERT_EQ(again.SetString("/dev/ttyS0", "COM1"), R::Success);
    ASSERT_EQ(stat(m_folder.StoreFile().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, written.st_ino) << "setting a value to what it holds wrote the store";
    CRegistryKey empty;
    ASSERT_EQ(empty.Create(ERegistryRoot::CurrentUser, "Software\\Empty"), R::Success);
    // Creating Software\Empty was a real change and replaced the file, so the number to compare
    // with is taken again.
    ASSERT_EQ(stat(m_folder.StoreFile().c_str(), &written), 0);
    EXPECT_EQ(empty.DeleteTree(""), R::Success);
    ASSERT_EQ(stat(m_folder.StoreFile().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, written.st_ino) << "emptying an empty key wrote the store";
    std::string text;
    EXPECT_EQ(again.QueryString("/dev/ttyS0", text), R::Success);
    EXPECT_EQ(text, "COM1");

    // A key below it is new: that is written.
    ASSERT_EQ(again.Create(ERegistryRoot::LocalMachine, "Hardware\\Ports\\Usb"), R::Success);
    EXPECT_NE(ReadFile(m_folder.StoreFile()), before);
    CRegistryKey below;
    EXPECT_EQ(below.Open(ERegistryRoot::LocalMachine, "Hardware\\Ports\\Usb"), R::Success);
}

TEST_F(RegistryStore, DamagedLinesAreSkippedAndTheRestIsRead)
{
    {
        // Binary mode keeps the mixed line ends as written: the lines ending in \r\n must be read
        // like the others. The file is closed at the end of the block, before the store reads it.
        std::ofstream file(m_folder.StoreFile(), std::ios::binary);
        file << "; hand edited\n"
                "\"orphan\"=dword:00000001\n"
                "[HKEY_NOWHERE\\Lost]\n"
                "\"lost\"=dword:00000001\n"
                "[HKEY_CURRENT_USER\\Good]\r\n"
                "\"a\"=dword:0000002A\r\n"
                "\"short\"=dword:2A\n"
                "\"badhex\"=sz:ab%ZZ\n"
                "\"noequals\"dword:00000001\n"
                "\"unknown\"=float:1.0\n"
                "\"s\"=sz:COM5%00\n"
                "[HKEY_CURRENT_USER\\Bad\\\\Path]\n"
                "[unterminated\n"
                "garbage";
    }
    CRegistryKey key;
    ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser, "Good"), R::Success);
    // Only two values survive. "short" has 2 digits where a dword needs 8, "badhex" has a broken
    // escape, and the other two lack the equals sign or a known type. A bad line does not stop the
    // lines after it.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"a", "s"}));
    DWORD number = 0;
    EXPECT_EQ(key.QueryDword("a", number), R::Success);
    // 0000002A is hexadecimal, so 42.
    EXPECT_EQ(number, 42u);
    std::string text;
    EXPECT_EQ(key.QueryString("s", text), R::Success);
    EXPECT_EQ(text, "COM5");
    CRegistryKey root;
    // An empty path opens the root itself, so its direct subkeys can be listed.
    ASSERT_EQ(root.Open(ERegistryRoot::CurrentUser, ""), R::Success);
    // The path with the empty part was dropped whole and did not leave a key named Bad behind. The
    // values before the first key and under the unknown root are gone too.
    EXPECT_EQ(Subkeys(root), (std::vector<std::string>{"Good"}));
}

// What sits at the name of a save's new file (left by a save that ended part-way, or a FIFO,
// whose open for writing would wait for a reader) goes: the save neither waits nor puts
// anything but a file in the store's place.
TEST_F(RegistryStore, ASaveTakesTheNameOfItsNewFileWhateverSitsThere)
{
    // Must match the name a save gives its new file: the store's name, ".tmp." and the id of the
    // saving process. If that scheme changes, the obstacles below would sit at a name nobody uses
    // and the test would prove nothing.
    const std::string temporary = m_folder.StoreFile() + ".tmp." + std::to_string(getpid());
    CRegistryKey key;
    ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser, "Software\\Saved"), R::Success);
    {
        CFifoRelease fifo(temporary, CFifoRelease::EOpener::writer);
        ASSERT_TRUE(fifo.Made());
        EXPECT_EQ(key.SetDword("n", 7), R::Success);
        // Released would mean that the save had blocked on opening the FIFO and had to be helped
        // on.
        EXPECT_FALSE(fifo.Released()) << "the save waited for a reader of the FIFO";
    }
    // Now a plain file is left over, with a key of its own. Had the save added to it or taken it
    // over, Left would show up in the store.
    std::ofstream(temporary) << "[HKEY_CURRENT_USER\\Left]\n";
    EXPECT_EQ(key.SetDword("m", 8), R::Success);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_folder.StoreFile()));
    // The new file has become the store, so nothing may remain under its temporary name.
    EXPECT_FALSE(std::filesystem::exists(temporary));
    const std::string text = ReadFile(m_folder.StoreFile());
    EXPECT_NE(text.find("\"n\"=dword:00000007"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m\"=dword:00000008"), std::string::npos) << text;
    EXPECT_EQ(text.find("Left"), std::string::npos) << text;
}

TEST_F(RegistryStore, AValueWrittenByOneProcessIsReadByAnother)
{
    // The child also creates the store, so the parent first meets it as a file made by another
    // process.
    ASSERT_TRUE(InChild([] {
        CRegistryKey key;
        return key.Create(ERegistryRoot::CurrentUser, "Software\\Shared") == R::Success &&
               key.SetString("Writer", "child") == R::Success;
    }));
    CRegistryKey key;
    ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser, "Software\\Shared"), R::Success);
    std::string text;
    EXPECT_EQ(key.QueryString("Writer", text), R::Success);
    EXPECT_EQ(text, "child");

    // An open key sees the other process's later writes at once.
    ASSERT_TRUE(InChild([] {
        CRegistryKey other;
        return other.Open(ERegistryRoot::CurrentUser, "Software\\Shared") == R::Success &&
               other.SetString("Writer", "again") == R::Success;
    }));
    // The same key object is asked again without being reopened, so outside a read scope a query
    // must not answer from an earlier reading.
    EXPECT_EQ(key.QueryString("Writer", text), R::Success);
    EXPECT_EQ(text, "again");
}

TEST_F(RegistryStore, AReadScopeReadsTheFileOnceAndLosesNoWriteOfAnother)
{
    CRegistryKey key;
    ASSERT_EQ(key.Create(ERegistryRoot::CurrentUser, "Software\\Scoped"), R::Success);
    ASSERT_EQ(key.SetString("Value", "before"), R::Success);
    // Forks for each call, so the write comes from another process than the one whose scope is
    // open. It returns only after the child has ended, and the file is therefore complete when the
    // next check runs.
    const auto otherProcessSets = [](const char* name, const char* text) {
        return InChild([=] {
            CRegistryKey other;
            return other.Open(ERegistryRoot::CurrentUser, "Software\\Scoped") == R::Success &&
                   other.SetString(name, text) == R::Success;
        });
    };
    // "(none)" stands for a failed query, so a missing value shows up in the failure message and
    // is not mistaken for an empty text.
    const auto valueOf = [&](const char* name) {
        std::string text;
        return key.QueryString(name, text) == R::Success ? text : "(none)";
    };
    {
        CRegistryReadScope scope;
        // The first query inside the scope reads the file; what it found is what the scope answers
        // with from here on.
        EXPECT_EQ(valueOf("Value"), "before");
        ASSERT_TRUE(otherProcessSets("Value", "other"));
        // Answered from the first reading, also after an inner scope has come and gone.
        EXPECT_EQ(valueOf("Value"), "before");
        {
            // Scopes nest: the end of the inner one must not throw away the state the outer one
            // still uses.
            CRegistryReadScope inner;
            EXPECT_EQ(valueOf("Value"), "before");
        }
        EXPECT_EQ(valueOf("Value"), "before");
        // A change starts from the file as the other process left it, and the scope reads on
        // from the store as changed.
        ASSERT_EQ(key.SetString("Own", "first"), R::Success);
        // The value set by the other process becomes visible only now, because the scope's own
        // write had to read the file again. Had it started from the older state, "other" would
        // have been overwritten with "before".
        EXPECT_EQ(valueOf("Value"), "other");
        EXPECT_EQ(valueOf("Own"), "first");
        ASSERT_TRUE(otherProcessSets("Late", "x"));
        ASSERT_EQ(key.SetString("Own", "second"), R::Success);
        // Late was written after the previous change and is picked up by the next one in the same
        // way.
        EXPECT_EQ(valueOf("Late"), "x");
        // A change that changes nothing, and one refused, leave the scope's state as it is.
        ASSERT_EQ(key.SetString("Own", "second"), R::Success);
        EXPECT_EQ(key.DeleteValue("Missing"), R::NotFound);
        ASSERT_TRUE(otherProcessSets("Value", "third"));
        // The file already says "third", but neither call before this one changed the store, so
        // the scope keeps the state from its last real change.
        EXPECT_EQ(valueOf("Value"), "other");
    }
    // The file holds every write; reads outside a scope read it afresh.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Late", "Own", "Value"}));
    // With the scope gone the file is read again and the other process's last write appears.
    EXPECT_EQ(valueOf("Value"), "third");
    EXPECT_EQ(valueOf("Own"), "second");
    // In a scope begun before the store exists, a first change makes it.
    std::filesystem::remove(GetRegistryFolder() + "/registry");
    {
        CRegistryReadScope scope;
        CRegistryKey fresh;
        // The scope now remembers that there is no store. Create must still work and the scope
        // must then answer from the new contents.
        EXPECT_EQ(fresh.Open(ERegistryRoot::CurrentUser, "Software"), R::NotFound);
        ASSERT_EQ(fresh.Create(ERegistryRoot::CurrentUser, "Software\\New"), R::Success);
        ASSERT_EQ(fresh.SetDword("n", 7), R::Success);
        DWORD number = 0;
        EXPECT_EQ(fresh.QueryDword("n", number), R::Success);
        EXPECT_EQ(number, 7u);
    }
    // Looks into the file itself, to show that the change was saved and not merely held by the
    // scope.
    EXPECT_NE(ReadFile(GetRegistryFolder() + "/registry").find("\"n\"=dword:00000007"), std::string::npos);
}

TEST_F(RegistryStore, ConcurrentWritersLoseNoValue)
{
    // 4 processes with 25 values each give 100 distinct names, from w0_0 to w3_24. As a save
    // rewrites the whole store, two writers starting from the same state would lose a value, and
    // the final count would fall short.
    constexpr int kWriters = 4;
    constexpr int kValues = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child uses no assertions; it stops at its first failure and reports through the
            // exit code. All four try to create the same key, which must succeed whoever comes
            // first.
            CRegistryKey key;
            bool good = key.Create(ERegistryRoot::CurrentUser, "Software\\Busy") == R::Success;
            for (int i = 0; i < kValues && good; ++i)
                good = key.SetDword("w" + std::to_string(writer) + "_" + std::to_string(i), DWORD(i)) == R::Success;
            _exit(good ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children)
    {
        // All writers are waited for before the count, or the parent might read the store while
        // values are still being added.
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CRegistryKey key;
    ASSERT_EQ(key.Open(ERegistryRoot::CurrentUser, "Software\\Busy"), R::Success);
    EXPECT_EQ(ValueNames(key).size(), size_t(kWriters * kValues));
}

TEST(RegistryFolder, VariableFirstThenXdgThenHome)
{
    CTemporaryRegistryFolder folder;  // restores the variable afterwards
    EXPECT_EQ(GetRegistryFolder(), folder.Path());

    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv and unsetenv may invalidate the text getenv returned. The pointer
    // itself is later used only to tell unset from empty.
    const std::string savedXdg = xdg ? xdg : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    // The variable has the highest rank, so it has to go before the other two can decide.
    unsetenv("ZUNAPCMD_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(GetRegistryFolder(), "/x/config/ZunaPCmd");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the convention says
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(GetRegistryFolder(), "/home/someone/.config/ZunaPCmd");
    // A variable that was not set before is removed again, as setting it to an empty string would
    // leave a different state for later tests.
    if (xdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(RegistryFolder, ReadingAStoreThatDoesNotExistMakesNothing)
{
    CTemporaryRegistryFolder folder;
    // Two levels that do not exist yet, so the later Create has to make the folders as well as the
    // file.
    const std::string missing = folder.Path() + "/not/yet";
    // The destructor of folder puts the former value of the variable back and removes whatever was
    // made below the temporary folder.
    setenv("ZUNAPCMD_REGISTRY_DIR", missing.c_str(), 1);
    CRegistryKey key;
    EXPECT_EQ(key.Open(ERegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM"), R::NotFound);
    // A failed lookup must leave no trace on disk, not even an empty folder; only a write may
    // create the store.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(key.Create(ERegistryRoot::LocalMachine, "HARDWARE"), R::Success);
    EXPECT_TRUE(std::filesystem::exists(missing + "/registry"));
}

}  // namespace
}  // namespace RegistryTestLocal
