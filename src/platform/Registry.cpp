#include "platform/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>

#include "platform/AsciiCase.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/ProcessHook.h"
#include "platform/StringFormat.h"

namespace
{
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxValueSize = 1024 * 1024;
constexpr size_t kMaxFileSize = 64 * 1024 * 1024;
// Every holder of the store lock only reads or writes one small file, so a longer wait means
// a stuck process; the operation fails rather than hang.
constexpr DWORD kLockWaitMs = 5000;

const char* const kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

struct SNoCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const { return CompareNoCaseAscii(a, b) < 0; }
};

struct SValue
{
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct SNode
{
    std::map<std::string, SValue, SNoCaseLess> values;
    std::map<std::string, std::unique_ptr<SNode>, SNoCaseLess> keys;
};

struct SStore
{
    SNode roots[2];
    // The lines of the file read that could not be parsed: they are not written again, and the
    // save that leaves them out says so in the log.
    size_t damagedLines = 0;
    std::string firstDamagedLine;
};

SNode& RootOf(SStore& store, ERegistryRoot root)
{
    return store.roots[root == ERegistryRoot::CurrentUser ? 0 : 1];
}

SNode* FindNode(SNode& from, const std::vector<std::string>& path, size_t depth)
{
    SNode* node = &from;
    for (size_t i = 0; i < depth && node; ++i)
    {
        const auto found = node->keys.find(path[i]);
        node = found == node->keys.end() ? nullptr : found->second.get();
    }
    return node;
}

SNode& CreateNode(SNode& from, const std::vector<std::string>& path)
{
    SNode* node = &from;
    for (const auto& name : path)
    {
        auto& child = node->keys[name];
        if (!child)
            child = std::make_unique<SNode>();
        node = child.get();
    }
    return *node;
}

bool SplitPath(const std::string& path, std::vector<std::string>& parts,
               size_t maxPartLength = kMaxKeyNameLength)
{
    parts.clear();
    if (path.empty())
        return true;
    size_t start = 0;
    for (;;)
    {
        const size_t end = path.find('\\', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part.size() > maxPartLength)
            return false;
        parts.push_back(std::move(part));
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// ---- The file ----------------------------------------------------------------------------
// One key per section, its values below it:
//   [HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM]
//   "/dev/ttyS0"=sz:COM1%00
//   "PluggedIn"=dword:00000001
// Bytes outside printable ASCII, and the characters that delimit fields, are written as %XX.

std::string Escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '\\')
        {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
        else
            out += c;
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

void WriteRegistryNode(std::string& out, const SNode& node, const std::string& path)
{
    if (!node.values.empty() || node.keys.empty())
    {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& [name, value] : node.values)
        {
            out += '"';
            out += Escape(name);
            out += "\"=";
            if (value.type == kRegistryDword && value.data.size() == 4)
            {
                const DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                     (static_cast<DWORD>(value.data[3]) << 24);
                char text[16];
                snprintf(text, sizeof text, "%08X", number);
                out += "dword:";
                out += text;
            }
            else
            {
                if (value.type == kRegistryString)
                    out += "sz";
                else
                {
                    out += "type";
                    out += std::to_string(value.type);
                }
                out += ':';
                out += Escape(std::string(value.data.begin(), value.data.end()));
            }
            out += "\n";
        }
    }
    for (const auto& [name, child] : node.keys)
        WriteRegistryNode(out, *child, path + "\\" + Escape(name));
}

std::string Serialize(const SStore& store)
{
    std::string out = "; ZunaPCmd registry\n";
    for (int i = 0; i < 2; ++i)
    {
        const SNode& root = store.roots[i];
        if (!root.values.empty())
            WriteRegistryNode(out, root, kRootNames[i]);
        else
            for (const auto& [name, child] : root.keys)
                WriteRegistryNode(out, *child, std::string(kRootNames[i]) + "\\" + Escape(name));
    }
    return out;
}

bool ParseValueLine(const std::string& line, std::string& name, SValue& value)
{
    // "name"=type:data
    const size_t close = line.find('"', 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=')
        return false;
    if (!Unescape(line.substr(1, close - 1), name))
        return false;
    const size_t colon = line.find(':', close + 2);
    if (colon == std::string::npos)
        return false;
    const std::string type = line.substr(close + 2, colon - close - 2);
    const std::string data = line.substr(colon + 1);
    if (type == "dword")
    {
        if (data.size() != 8)
            return false;
        DWORD number = 0;
        for (const char c : data)
        {
            const int digit = HexDigit(c);
            if (digit < 0)
                return false;
            number = number * 16 + static_cast<DWORD>(digit);
        }
        value.type = kRegistryDword;
        value.data = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
        return true;
    }
    if (type == "sz")
        value.type = kRegistryString;
    else if (type.size() > 4 && type.compare(0, 4, "type") == 0 &&
             type.find_first_not_of("0123456789", 4) == std::string::npos && type.size() <= 14)
        value.type = static_cast<DWORD>(std::strtoul(type.c_str() + 4, nullptr, 10));
    else
        return false;
    std::string bytes;
    if (!Unescape(data, bytes) || bytes.size() > kMaxValueSize)
        return false;
    value.data.assign(bytes.begin(), bytes.end());
    return true;
}

void NoteDamagedLine(SStore& store, const std::string& line)
{
    if (store.damagedLines++ == 0)
        store.firstDamagedLine = line;
}

// A damaged line is skipped: the rest of the store stays usable.
void Parse(const std::string& text, SStore& store)
{
    SNode* current = nullptr;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            current = nullptr;
            std::vector<std::string> parts;
            int root = -1;
            if (line.back() == ']' &&
                SplitPath(line.substr(1, line.size() - 2), parts, 3 * kMaxKeyNameLength) && !parts.empty())
                for (int i = 0; i < 2; ++i)
                    if (EqualNoCaseAscii(parts[0], kRootNames[i]))
                        root = i;
            std::vector<std::string> names;
            bool good = root >= 0;
            for (size_t i = 1; i < parts.size() && good; ++i)
            {
                std::string name;
                good = Unescape(parts[i], name) && !name.empty() && name.size() <= kMaxKeyNameLength;
                names.push_back(std::move(name));
            }
            if (good)
                current = &CreateNode(store.roots[root], names);
            else
                NoteDamagedLine(store, line);
            continue;
        }
        std::string name;
        SValue value;
        // A value line outside a key (below a damaged key line) has no key to go to.
        if (line[0] == '"' && current && ParseValueLine(line, name, value))
            current->values[name] = std::move(value);
        else
            NoteDamagedLine(store, line);
    }
}

// ---- Locking and file access -------------------------------------------------------------

std::string StoreFile()
{
    return GetRegistryFolder() + "/registry";
}

bool MakeFolders(const std::string& folder)
{
    std::string path;
    size_t start = 0;
    while (start <= folder.size())
    {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        path = folder.substr(0, end);
        start = end + 1;
        if (path.empty())
            continue;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info{};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class CStoreLock
{
public:
    // For a read of a store that does not exist yet, no lock file is made: there is nothing to
    // guard.
    CStoreLock(bool exclusive)
    {
        const std::string folder = GetRegistryFolder();
        if (exclusive && !MakeFolders(folder))
            return;
        m_fd = open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
        {
            m_noStore = !exclusive && errno == ENOENT;
            return;
        }
        const DWORD start = TickCountMilliseconds();
        for (;;)
        {
            if (flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            {
                m_locked = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || TickCountMilliseconds() - start > kLockWaitMs)
                return;
            SleepMilliseconds(2);
        }
    }
    ~CStoreLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

    bool IsLocked() const { return m_locked; }
    bool NoStore() const { return m_noStore; }

private:
    int m_fd = -1;
    bool m_locked = false;
    bool m_noStore = false;
};

// The store of the thread's read scope: null without a scope; loaded once its first read (or
// change) has read the file. It holds the file it read open (fd, -1 while there was none): every
// writer replaces the file whole by a rename, so while the store's path names that same file, no
// one has changed it since.
struct SReadScope
{
    bool loaded = false;
    SStore store;
    int fd = -1;

    ~SReadScope() { Forget(); }
    void Forget()
    {
        loaded = false;
        store = SStore();
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    void Keep(SStore&& changed, int changedFd)
    {
        Forget();
        store = std::move(changed);
        fd = changedFd;
        loaded = true;
    }
    // Under the store's lock: the file is the one read, or there is still none.
    bool IsCurrent() const
    {
        struct stat now{};
        struct stat read{};
        if (!loaded)
            return false;
        if (stat(StoreFile().c_str(), &now) != 0)
            return errno == ENOENT && fd < 0;
        return fd >= 0 && fstat(fd, &read) == 0 && now.st_dev == read.st_dev &&
               now.st_ino == read.st_ino;
    }
};
thread_local SReadScope* t_readScope = nullptr;
thread_local unsigned long t_storeReads = 0;

// Reads the file into the store; with pFd, keeps it open there (-1 when there is none).
bool Load(SStore& store, int* pFd = nullptr)
{
    std::string text;
    int fd = -1;
    ++t_storeReads;
    if (!ReadFileBytesKeepingOpen(StoreFile(), kMaxFileSize + 1, &text, &fd))
        return errno == ENOENT;
    if (text.size() > kMaxFileSize)
    {
        close(fd);
        return false;
    }
    if (pFd)
        *pFd = fd;
    else
        close(fd);
    Parse(text, store);
    return true;
}

// Replaces the file with the store; with pFd, keeps the new file open there.
bool Save(const SStore& store, int* pFd = nullptr)
{
    const std::string text = Serialize(store);
    const std::string file = StoreFile();
    const std::string temporary = file + ".tmp." + std::to_string(getpid());
    // The store's lock keeps every other save off this name: whatever is there was left by a
    // save that ended part-way, or put there by someone else (an open of a FIFO would wait for a
    // reader, and a rename would put it in the store's place), and goes. O_EXCL then opens only
    // the new file.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool good = true;
    while (done < text.size())
    {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            good = false;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    // No flush to the disk: the rename already makes every reader see the old or the new file
    // whole, and a flush per value would make the device registries' rewrites crawl.
    if (!pFd)
        good = close(fd) == 0 && good;
    if (good && rename(temporary.c_str(), file.c_str()) == 0)
    {
        if (pFd)
            *pFd = fd;
        return true;
    }
    if (pFd)
        close(fd);
    unlink(temporary.c_str());
    return false;
}

template <typename Operation>
ERegistryResult ReadStore(Operation&& operation)
{
    if (t_readScope && t_readScope->loaded)
        return operation(t_readScope->store);
    CStoreLock lock(false);
    SStore store;
    int fd = -1;
    if (!lock.NoStore() && (!lock.IsLocked() || !Load(store, t_readScope ? &fd : nullptr)))
        return ERegistryResult::Failed;
    if (!t_readScope)
        return operation(store);
    t_readScope->Keep(std::move(store), fd);
    return operation(t_readScope->store);
}

template <typename Operation>
ERegistryResult ChangeStore(Operation&& operation)
{
    CStoreLock lock(true);
    if (!lock.IsLocked())
        return ERegistryResult::Failed;
    // In a read scope whose file is still the store's, the change starts from what the scope
    // read; the scope then holds the store as changed.
    SReadScope* const pScope = t_readScope;
    SStore store;
    int fd = -1;
    if (pScope && pScope->IsCurrent())
    {
        store = std::move(pScope->store);
        std::swap(fd, pScope->fd);
    }
    else if (!Load(store, pScope ? &fd : nullptr))
    {
        if (pScope)
            pScope->Forget();
        return ERegistryResult::Failed;
    }
    const std::string before = Serialize(store);
    const ERegistryResult result = operation(store);
    // An operation that refuses has changed nothing; nor has a change that leaves the text as
    // it was (a device list stored again unchanged), and the file stays as it is: neither
    // rewritten nor replaced.
    const bool unchanged = Serialize(store) == before;
    int savedFd = -1;
    const bool saved = !unchanged && result == ERegistryResult::Success && Save(store, pScope ? &savedFd : nullptr);
    const bool good = unchanged || saved;
    if (saved && store.damagedLines != 0)
    {
        WriteLog(FormatString("Registry store %s: %zu line(s) that could not be read left out, the first: %s",
                              StoreFile().c_str(), store.damagedLines, Escape(store.firstDamagedLine).c_str()));
        store.damagedLines = 0;
        store.firstDamagedLine.clear();
    }
    if (pScope)
    {
        if (!good)
            pScope->Forget();
        else
        {
            pScope->Keep(std::move(store), unchanged ? fd : savedFd);
            if (unchanged)
                fd = -1;
        }
    }
    if (fd >= 0)
        close(fd);
    if (result != ERegistryResult::Success)
        return result;
    return good ? ERegistryResult::Success : ERegistryResult::Failed;
}

// step(node) on the node of an open key's path, in the store as read or, with change, as
// changed and then saved; NotFound for a closed key or one that is gone from the store.
template <typename Step>
ERegistryResult OnKeyNode(bool open, ERegistryRoot root, const std::vector<std::string>& path,
                          bool change, Step&& step)
{
    if (!open)
        return ERegistryResult::NotFound;
    auto onStore = [&](SStore& store) {
        SNode* node = FindNode(RootOf(store, root), path, path.size());
        if (!node)
            return ERegistryResult::NotFound;
        return step(*node);
    };
    return change ? ChangeStore(onStore) : ReadStore(onStore);
}

bool ValidValueName(const std::string& name)
{
    return name.size() <= kMaxValueNameLength;
}

// Success when the key of the path is in the store, NotFound when not.
ERegistryResult FindKey(ERegistryRoot root, const std::vector<std::string>& parts)
{
    return ReadStore([&](SStore& store) {
        return FindNode(RootOf(store, root), parts, parts.size()) ? ERegistryResult::Success
                                                                  : ERegistryResult::NotFound;
    });
}
} // namespace

CRegistryReadScope::CRegistryReadScope() : m_outermost(t_readScope == nullptr)
{
    if (m_outermost)
        t_readScope = new SReadScope;
}

CRegistryReadScope::~CRegistryReadScope()
{
    if (!m_outermost)
        return;
    delete t_readScope;
    t_readScope = nullptr;
}

unsigned long GetRegistryStoreReads()
{
    return t_storeReads;
}

std::string GetRegistryFolder()
{
    if (const char* folder = std::getenv("ZUNAPCMD_REGISTRY_DIR"); folder && *folder)
        return folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/ZunaPCmd";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/ZunaPCmd";
}

std::string RegistryTextOf(const std::vector<BYTE>& data)
{
    std::string text(data.begin(), data.end());
    const size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

ERegistryResult CRegistryKey::Open(ERegistryRoot root, const std::string& path)
{
    Close();
    std::vector<std::string> parts;
    if (!SplitPath(path, parts))
        return ERegistryResult::InvalidArgument;
    return OpenedAt(FindKey(root, parts), root, parts);
}

ERegistryResult CRegistryKey::Create(ERegistryRoot root, const std::string& path)
{
    Close();
    std::vector<std::string> parts;
    if (!SplitPath(path, parts))
        return ERegistryResult::InvalidArgument;
    // A key that is there already leaves the store as it is, unwritten: the serial port list is
    // created at every open of a communication.
    const bool present = !parts.empty() && FindKey(root, parts) == ERegistryResult::Success;
    const ERegistryResult result = present ? ERegistryResult::Success : ChangeStore([&](SStore& store) {
        CreateNode(RootOf(store, root), parts);
        return ERegistryResult::Success;
    });
    return OpenedAt(result, root, parts);
}

ERegistryResult CRegistryKey::OpenedAt(ERegistryResult result, ERegistryRoot root, std::vector<std::string>& parts)
{
    if (result == ERegistryResult::Success)
    {
        m_open = true;
        m_root = root;
        m_path = std::move(parts);
    }
    return result;
}

void CRegistryKey::Close()
{
    m_open = false;
    m_path.clear();
}

ERegistryResult CRegistryKey::QueryValue(const std::string& name, DWORD& type,
                                         std::vector<BYTE>& data) const
{
    return OnKeyNode(m_open, m_root, m_path, false, [&](SNode& node) {
        const auto found = node.values.find(name);
        if (found == node.values.end())
            return ERegistryResult::NotFound;
        type = found->second.type;
        data = found->second.data;
        return ERegistryResult::Success;
    });
}

ERegistryResult CRegistryKey::QueryString(const std::string& name, std::string& text) const
{
    DWORD type = 0;
    std::vector<BYTE> data;
    const ERegistryResult result = QueryValue(name, type, data);
    if (result != ERegistryResult::Success)
        return result;
    if (type != kRegistryString)
        return ERegistryResult::WrongType;
    text = RegistryTextOf(data);
    return ERegistryResult::Success;
}

ERegistryResult CRegistryKey::QueryDword(const std::string& name, DWORD& value) const
{
    DWORD type = 0;
    std::vector<BYTE> data;
    const ERegistryResult result = QueryValue(name, type, data);
    if (result != ERegistryResult::Success)
        return result;
    if (type != kRegistryDword || data.size() != 4)
        return ERegistryResult::WrongType;
    value = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
    return ERegistryResult::Success;
}

ERegistryResult CRegistryKey::SetValue(const std::string& name, DWORD type, const BYTE* data,
                                       size_t size)
{
    if (!m_open)
        return ERegistryResult::NotFound;
    if (!ValidValueName(name) || size > kMaxValueSize || (size != 0 && !data))
        return ERegistryResult::InvalidArgument;
    return OnKeyNode(m_open, m_root, m_path, true, [&](SNode& node) {
        SValue& value = node.values[name];
        value.type = type;
        value.data.assign(data, data + size);
        return ERegistryResult::Success;
    });
}

ERegistryResult CRegistryKey::SetString(const std::string& name, const std::string& text)
{
    std::vector<BYTE> data(text.begin(), text.end());
    data.push_back(0);
    return SetValue(name, kRegistryString, data.data(), data.size());
}

ERegistryResult CRegistryKey::SetDword(const std::string& name, DWORD value)
{
    const BYTE data[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return SetValue(name, kRegistryDword, data, sizeof data);
}

ERegistryResult CRegistryKey::DeleteValue(const std::string& name)
{
    return OnKeyNode(m_open, m_root, m_path, true, [&](SNode& node) {
        return node.values.erase(name) == 0 ? ERegistryResult::NotFound : ERegistryResult::Success;
    });
}

ERegistryResult CRegistryKey::EnumerateSubkey(DWORD index, std::string& name) const
{
    return OnKeyNode(m_open, m_root, m_path, false, [&](SNode& node) {
        if (index >= node.keys.size())
            return ERegistryResult::NoMoreItems;
        name = std::next(node.keys.begin(), index)->first;
        return ERegistryResult::Success;
    });
}

namespace
{
TProcessHook<RegistryValueEnumerationHook>& ValueEnumerationHook()
{
    static TProcessHook<RegistryValueEnumerationHook> hook;
    return hook;
}

void CallValueEnumerationHook(const std::vector<std::string>& keyPath, DWORD index)
{
    const auto hook = ValueEnumerationHook().Current();
    if (!hook)
        return;
    std::string path;
    for (const std::string& part : keyPath)
        path += (path.empty() ? "" : "\\") + part;
    (*hook)(path, index);
}
} // namespace

void SetRegistryValueEnumerationHook(RegistryValueEnumerationHook hook)
{
    ValueEnumerationHook().Replace(std::move(hook));
}

ERegistryResult CRegistryKey::EnumerateValue(DWORD index, std::string& name, DWORD& type,
                                             std::vector<BYTE>& data) const
{
    CallValueEnumerationHook(m_path, index);
    return OnKeyNode(m_open, m_root, m_path, false, [&](SNode& node) {
        if (index >= node.values.size())
            return ERegistryResult::NoMoreItems;
        const auto entry = std::next(node.values.begin(), index);
        name = entry->first;
        type = entry->second.type;
        data = entry->second.data;
        return ERegistryResult::Success;
    });
}

ERegistryResult CRegistryKey::EnumerateValues(std::vector<SValueEntry>& values) const
{
    values.clear();
    CallValueEnumerationHook(m_path, 0);
    return OnKeyNode(m_open, m_root, m_path, false, [&](SNode& node) {
        values.reserve(node.values.size());
        for (const auto& [name, value] : node.values)
            values.push_back({name, value.type, value.data});
        return ERegistryResult::Success;
    });
}

ERegistryResult CRegistryKey::DeleteValues(const std::vector<std::string>& names)
{
    return OnKeyNode(m_open, m_root, m_path, true, [&](SNode& node) {
        size_t erased = 0;
        for (const std::string& name : names)
            erased += node.values.erase(name);
        return erased == 0 ? ERegistryResult::NotFound : ERegistryResult::Success;
    });
}

ERegistryResult CRegistryKey::DeleteTree(const std::string& subkeyPath)
{
    if (!m_open)
        return ERegistryResult::NotFound;
    std::vector<std::string> parts;
    if (!SplitPath(subkeyPath, parts))
        return ERegistryResult::InvalidArgument;
    std::vector<std::string> full = m_path;
    full.insert(full.end(), parts.begin(), parts.end());
    return ChangeStore([&](SStore& store) {
        SNode& root = RootOf(store, m_root);
        if (!FindNode(root, m_path, m_path.size()))
            return ERegistryResult::NotFound;
        if (parts.empty())
        {
            SNode* node = FindNode(root, full, full.size());
            node->values.clear();
            node->keys.clear();
            return ERegistryResult::Success;
        }
        SNode* parent = FindNode(root, full, full.size() - 1);
        if (!parent || parent->keys.erase(full.back()) == 0)
            return ERegistryResult::NotFound;
        return ERegistryResult::Success;
    });
}
