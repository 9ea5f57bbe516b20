#pragma once
// The class library's file objects: a disk file and a memory file that grows as it is written.
// Both read and write at a position and report and set their length. Nothing throws: a failed
// operation returns false or a short count and leaves the file as it was.

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CFile
{
public:
    // Open flags, valued as the class library values them.
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,     // create the file, emptying an existing one
        modeNoTruncate = 0x2000, // with modeCreate: an existing file keeps its bytes
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the file of that path (passed to the system unchanged); an open file is closed first.
    // An open for reading alone takes regular files only, and never waits: a FIFO, a device or a
    // socket is refused without being waited on. Its reads end at the length the file had when
    // it was opened, so that a file that grows while it is read cannot keep a reader going.
    // An open for writing does not wait either: a FIFO that nobody reads is refused at once, and
    // a FIFO is opened for writing alone, also for modeReadWrite. Once open, a write waits for
    // a FIFO's reader as long as the pipe is full, and fails, without a SIGPIPE, when the reader
    // has gone.
    virtual bool Open(const std::string& path, UINT flags);
    virtual void Close();
    virtual bool IsOpen() const { return m_fd >= 0; }

    // Reads up to count bytes at the position and moves past them; the count read, 0 at the end.
    virtual UINT Read(void* buffer, UINT count);
    // Writes all count bytes at the position, or reports false.
    virtual bool Write(const void* buffer, UINT count);
    // Moves the position; false, the position unchanged, when it would come before the start.
    virtual bool Seek(LONGLONG offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    // Cuts or extends (with zeros) the file; a position beyond the new end moves back to it. A
    // FIFO or a device has no length: emptying it succeeds and does nothing, any other length
    // fails.
    virtual bool SetLength(ULONGLONG length);
    // Puts what was written on the disk (fsync); false when the system reports it could not.
    bool Flush();

    // What the system gave as the cause of the last failed write (or cut) of this file; empty
    // while none failed, and for a memory file.
    std::string GetWriteErrorText() const;

    const std::string& GetFilePath() const { return m_path; }
    // The path's last part, after the last '/' or '\'.
    std::string GetFileName() const;

    // Creates and opens for reading and writing a new file in the folder of the target path,
    // named after the target, for a store that takes the target's place by Rename only once it
    // is complete. A target that is a symbolic link stands for the file it leads to: the new
    // file goes beside that one. The new file gets the permissions (and, as far as this user may
    // give them, the owner and group) of the target when the target exists. False when no such
    // file can be created, or when the target exists and is write-protected: this user could
    // not open it for writing, or nobody may write it (which holds for root too).
    // The new file is named NAME.~PID-N beside the file NAME; first the files so named that an
    // earlier store left behind when its process ended part-way (killed, over the file-size
    // limit) are removed, those whose process no longer runs and which no store holds.
    bool OpenTemporaryBeside(const std::string& targetPath);
    // Replaces (or creates) the file to with the file from, in one step; a link to stays and
    // the file it leads to is replaced.
    static bool Rename(const std::string& from, const std::string& to);
    static bool Remove(const std::string& path);

private:
    int m_fd = -1;
    std::string m_path;
    // Where the reads of a file opened for reading alone end; none for the other opens.
    ULONGLONG m_readEnd = ~0ull;
    // A FIFO opened for writing, whose reader may go away.
    bool m_pipe = false;
    // errno of the last failed write or cut; 0 while none failed.
    int m_writeError = 0;
};

// What stands in the way of reading a file or of creating one, so that a caller can name the
// cause before it starts any work.
enum class EFileAccess
{
    ok,
    missing,       // no such file, or no name at all
    folderMissing, // the folder the file would go into does not exist
    denied,        // there, but it may not be read or written, or it is a folder
};
// Whether the file of that path (passed to the system unchanged) can be opened for reading:
// only a regular file (or a link to one) can; anything else there is denied.
EFileAccess CheckFileReadable(const std::string& path);
// Up to limit bytes of the file of that path from its start, opened as CFile opens a file for
// reading (a regular file only, without waiting); false, and no bytes, when it cannot be opened
// or read (errno then says why).
bool ReadFileBytes(const std::string& path, size_t limit, std::string* pBytes);
// The same, leaving the file open on success: *pFd is its descriptor then, for the caller to
// close (-1 on failure). Holds on to the file that was read when another takes its path.
bool ReadFileBytesKeepingOpen(const std::string& path, size_t limit, std::string* pBytes, int* pFd);
// Whether a file of that path can be created, or replaced, by a store beside it and a rename:
// its folder (the part before the last '/', else the current one) exists and may be written
// into, and the path names no folder and no write-protected file (as OpenTemporaryBeside
// tells them), and its name is not too long for the folder, neither as it is nor with what the
// store's new file adds to it. For a symbolic link these hold for the file it leads to.
EFileAccess CheckFileCreatable(const std::string& path);
// Whether the path (a link followed) names a device, a pipe or a socket: a store into one is
// written into it, since replacing it would put a plain file in its place.
bool IsSpecialFile(const std::string& path);

// How a store by StoreReplacing ended.
enum class EStoreResult
{
    stored,
    notCreated,  // no file to write could be opened: the target stays as it was
    notWritten,  // write reported a failure: the target stays as it was
    notReplaced, // written whole, but it could not take the target's place
};
// Stores a file through write: a new file beside the target (OpenTemporaryBeside) that takes
// its place only once write succeeded, so that a store failing part-way leaves the old file as
// it was; a device or a FIFO is written into directly, opened as CFile opens a file to write
// (without waiting: a FIFO that nobody reads gives notCreated at once). The new file is on the
// disk before it takes the target's place, and the folder after, so that after a power loss
// the target holds the old content or the new one, whole.
EStoreResult StoreReplacing(const std::string& path, const std::function<bool(CFile&)>& write);

// A file held in memory, always open. Its buffer grows in steps of growBytes.
class CMemFile : public CFile
{
public:
    explicit CMemFile(UINT growBytes = 1024);

    bool Open(const std::string& path, UINT flags) override { return false; }
    void Close() override;
    bool IsOpen() const override { return true; }
    UINT Read(void* buffer, UINT count) override;
    bool Write(const void* buffer, UINT count) override;
    // The position may go past the end; a write there fills the gap with zeros.
    bool Seek(LONGLONG offset, SeekPosition from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    bool SetLength(ULONGLONG length) override;

private:
    bool Resize(ULONGLONG length);

    std::vector<BYTE> m_data;
    ULONGLONG m_position = 0;
    UINT m_growBytes;
};
