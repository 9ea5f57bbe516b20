#pragma once
// The registry: a small hierarchical store of keys and typed values with the two roots the
// library uses, kept in one file per user.
//
// The file is $ZUNAPCMD_REGISTRY_DIR/registry when that variable is set, else
// $XDG_CONFIG_HOME/ZunaPCmd/registry (XDG_CONFIG_HOME defaults to ~/.config). Every operation
// outside a CRegistryReadScope reads the file afresh, so a write of another process is seen at
// once; a write replaces the file atomically (temporary file and rename) under a lock that all
// processes of the user take.
//
// Key paths are split at backslashes ("Software\tarlo systems"); key and value names compare
// without regard to case and keep the case they were created with. The empty value name is the
// key's default value. Subkeys and values enumerate in name order, so an index stays with its
// entry while the key does not change.

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

enum class ERegistryRoot
{
    CurrentUser,   // HKEY_CURRENT_USER
    LocalMachine,  // HKEY_LOCAL_MACHINE
};

// Value types, numbered as the system they come from numbers them.
constexpr DWORD kRegistryString = 1;  // REG_SZ: text followed by its terminator
constexpr DWORD kRegistryBinary = 3;  // REG_BINARY
constexpr DWORD kRegistryDword = 4;   // REG_DWORD: 4 bytes, little-endian
constexpr DWORD kRegistryQword = 11;  // REG_QWORD: 8 bytes, little-endian

enum class ERegistryResult
{
    Success,
    NotFound,         // no such key or value (also: the key was deleted since it was opened)
    NoMoreItems,      // enumeration index past the last entry
    WrongType,        // the value exists with another type or size
    InvalidArgument,  // empty or over-long name, empty path component, oversized data
    Failed,           // the store could not be read or written
};

class CRegistryKey
{
public:
    CRegistryKey() = default;

    // Opens an existing key; the empty path is the root itself.
    ERegistryResult Open(ERegistryRoot root, const std::string& path);
    // Opens the key, creating it and the keys above it where missing.
    ERegistryResult Create(ERegistryRoot root, const std::string& path);
    void Close();
    bool IsOpen() const { return m_open; }

    // The raw value: its type and stored bytes (the size counts a string's terminator).
    ERegistryResult QueryValue(const std::string& name, DWORD& type, std::vector<BYTE>& data) const;
    // A string value's text, up to its first zero byte.
    ERegistryResult QueryString(const std::string& name, std::string& text) const;
    ERegistryResult QueryDword(const std::string& name, DWORD& value) const;

    // Stores the bytes as given, for callers that lay out a value themselves.
    ERegistryResult SetValue(const std::string& name, DWORD type, const BYTE* data, size_t size);
    // Stores the text followed by one zero byte.
    ERegistryResult SetString(const std::string& name, const std::string& text);
    ERegistryResult SetDword(const std::string& name, DWORD value);
    ERegistryResult DeleteValue(const std::string& name);

    // The name of the subkey at the index (0 upward), or NoMoreItems.
    ERegistryResult EnumerateSubkey(DWORD index, std::string& name) const;
    // Name, type and bytes of the value at the index (0 upward), or NoMoreItems.
    ERegistryResult EnumerateValue(DWORD index, std::string& name, DWORD& type,
                                   std::vector<BYTE>& data) const;
    struct SValueEntry
    {
        std::string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    // Every value of the key in name order, from one reading of the store: a walk by index asks
    // the store once per value.
    ERegistryResult EnumerateValues(std::vector<SValueEntry>& values) const;
    // Deletes the values of these names in one change of the store; names not there are passed
    // over. NotFound when none of them was there.
    ERegistryResult DeleteValues(const std::vector<std::string>& names);

    // Deletes the subkey (a path below this key) with everything below it; the empty path
    // deletes this key's values and subkeys but keeps the key.
    ERegistryResult DeleteTree(const std::string& subkeyPath);

private:
    // With a successful result the key is open at the path's parts (which it takes); returns the result.
    ERegistryResult OpenedAt(ERegistryResult result, ERegistryRoot root, std::vector<std::string>& parts);

    bool m_open = false;
    ERegistryRoot m_root = ERegistryRoot::CurrentUser;
    std::vector<std::string> m_path;
};

// Within its life on the thread that made it, that thread's reads of the store are answered from
// one reading of the file, made by the first of them, instead of each reading it afresh: for a
// run of reads that asks one question of the store (the ports an interface offers), so that it
// reads the file once and sees one state of it. The thread's own changes go to the file as
// always, and its later reads see the store as the change left it; a change of another thread
// or process made meanwhile is seen only after the scope ends or through the thread's next
// change. A scope made while another is alive on the thread adds nothing.
class CRegistryReadScope
{
public:
    CRegistryReadScope();
    ~CRegistryReadScope();
    CRegistryReadScope(const CRegistryReadScope&) = delete;
    CRegistryReadScope& operator=(const CRegistryReadScope&) = delete;

private:
    bool m_outermost;
};

// For tests: called on the enumerating thread before each value enumeration, with the key's
// path below its root (parts joined by backslashes) and the index asked for (0 for
// EnumerateValues), so that a test can change the store in the middle of a walk. An empty
// function removes it.
using RegistryValueEnumerationHook = std::function<void(const std::string& keyPath, DWORD index)>;
void SetRegistryValueEnumerationHook(RegistryValueEnumerationHook hook);

// For tests: how many times the calling thread has read the store's file so far.
unsigned long GetRegistryStoreReads();

// The folder that holds the store; created on first write.
std::string GetRegistryFolder();

// The text a string value holds: its bytes up to the first zero byte.
std::string RegistryTextOf(const std::vector<BYTE>& data);
