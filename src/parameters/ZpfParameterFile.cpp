/*
 * Loads a binary parameter file into memory and answers later queries from that copy, without
 * going back to the file. LoadFromMemFile puts the file's bytes into a CArchive, then fills
 * m_header and, record by record, m_pDictionary; the other Read methods only hand these on, so a
 * load has to come first. The helpers parse string prefixes themselves, because the archive's own
 * string operator refuses wide text. The archive's failure state sticks, so one check can cover
 * several fields.
 */
#include "parameters/ZpfParameterFile.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "core/DataConversion.h"
#include "parameters/ParameterFileRecords.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/File.h"

IMPLEMENT_DYNCREATE(CZpfParameterFile, CCANopenParameterFile)

namespace
{
constexpr char k_FailedLoading[] = "Failed Loading Binary Format";

// The string's length from its prefix; wide is set by the UTF-16 marker.
bool ReadStringLength(CArchive& archive, uint64_t* length, bool* wide)
{
    *wide = false;
    BYTE byteLength = 0;
    WORD wordLength = 0;
    // Runs twice at most. The bytes FF FE FF 05 give 0xFF, then the marker 0xFFFE, then in the
    // second round a length of 5, so that 10 bytes of characters follow.
    for (;;)
    {
        archive >> byteLength;
        *length = byteLength;
        if (byteLength < 0xFF)
            return !archive.Failed();
        archive >> wordLength;
        // Once wide is set, 0xFFFE is no longer a marker but a length of 65534; without this test
        // a repeated marker would start the prefix over again.
        if (wordLength != 0xFFFE || *wide)
            break;
        // UTF-16 characters follow; the prefix starts again from its first byte.
        *wide = true;
    }
    *length = wordLength;
    if (wordLength < 0xFFFF)
        return !archive.Failed();
    DWORD dwordLength = 0;
    archive >> dwordLength;
    *length = dwordLength;
    if (dwordLength < 0xFFFFFFFF)
        return !archive.Failed();
    uint64_t quadLength = 0;
    archive >> quadLength;
    *length = quadLength;
    return !archive.Failed();
}

// Gives false only with the archive marked as failed. LoadFromMemFile relies on this: it leaves
// its record loop without noting a reason of its own.
bool ReadArchiveString(CArchive& archive, std::string& text)
{
    text.clear();
    uint64_t length = 0;
    bool wide = false;
    if (!ReadStringLength(archive, &length, &wide))
        return false;
    // Trusted only as far as the bytes that remain, in 64 bits so that no length wraps in the
    // 32-bit build.
    const uint64_t characterSize = wide ? 2 : 1;
    // Dividing the remaining bytes instead of doubling the length avoids an overflow: 5 wide
    // characters with 9 bytes left are refused, as 9 / 2 is 4.
    if (length > archive.Remaining() / characterSize)
    {
        archive.Fail(CArchive::endOfFile);
        return false;
    }
    const size_t bytes = static_cast<size_t>(length * characterSize);
    if (!wide)
    {
        text.resize(bytes);
        return archive.Read(text.data(), bytes) == bytes;
    }
    std::vector<BYTE> raw(bytes);
    if (archive.Read(raw.data(), bytes) != bytes)
        return false;
    std::u16string characters(static_cast<size_t>(length), u'\0');
    for (size_t i = 0; i < characters.size(); ++i)
        characters[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    text = Utf16ToAnsi(characters);
    return true;
}

// The file from its start to its end; false when it cannot be held or read whole.
bool ReadArchiveBytes(CFile& file, std::vector<BYTE>* bytes)
{
    const ULONGLONG length = file.GetLength();
    if (length > std::numeric_limits<size_t>::max() / 2)
        return false;
    try
    {
        bytes->resize(static_cast<size_t>(length));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Pieces of 1 MiB keep each count within UINT, however long the file is.
    constexpr size_t k_Chunk = 1 << 20;
    for (size_t done = 0; done < bytes->size();)
    {
        const size_t wanted = std::min(k_Chunk, bytes->size() - done);
        const UINT read = file.Read(bytes->data() + done, static_cast<UINT>(wanted));
        // The file ended before its reported length; without this exit the loop would never
        // finish.
        if (read == 0)
            return false;
        done += read;
    }
    return true;
}
} // namespace

CZpfParameterFile::CZpfParameterFile()
{
    SetFormat("Zuna Parameter File", "zpf", 0);
}

CZpfParameterFile::~CZpfParameterFile() = default;

bool CZpfParameterFile::ReadHeader(CArchive& archive, SHeader& header)
{
    if (!ReadArchiveString(archive, header.toolVersion))
        return false;
    archive >> header.nodeId;
    if (archive.Failed() || !ReadArchiveString(archive, header.date) ||
        !ReadArchiveString(archive, header.secondText))
        return false;
    // A failed number reads as 0 and the failure sticks, so one check covers this value and the
    // four words.
    archive >> header.value;
    for (WORD& word : header.deviceVersion)
        archive >> word;
    return !archive.Failed() && ReadArchiveString(archive, header.user) &&
           ReadArchiveString(archive, header.description);
}

BOOL CZpfParameterFile::LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning)
{
    SetStatusText(process, "Loading File");
    file.SeekToBegin();
    if (!IsRunning(pRunning))
        return TRUE;

    std::vector<BYTE> bytes;
    const bool whole = ReadArchiveBytes(file, &bytes);
    CArchive archive(std::move(bytes));
    // Emptied even when the file could not be read whole, so that no field of the last header is
    // left.
    m_header = SHeader();
    bool ok = whole && ReadHeader(archive, m_header);
    if (ok)
    {
        m_pDictionary = std::make_unique<CObjectDictionary>();
        CObjectEntry entry;
        // A file may end only between records: with nothing remaining the loop ends in success,
        // while a single further byte starts a record that fails. A cleared run flag also ends in
        // TRUE, with the records read so far.
        while (ok && archive.Remaining() > 0 && IsRunning(pRunning))
        {
            entry.Reset();
            WORD index = 0;
            BYTE subIndex = 0;
            std::string name;
            WORD dataType = 0;
            std::string accessType;
            std::string value;
            archive >> index >> subIndex;
            if (archive.Failed() || !ReadArchiveString(archive, name))
                break;
            archive >> dataType;
            if (archive.Failed() || !ReadArchiveString(archive, accessType) || !ReadArchiveString(archive, value))
                break;
            entry.SetIndex(index);
            entry.SetSubIndex(subIndex);
            entry.SetParameterName(name);
            entry.SetDataType(dataType);
            // A record whose access type or value cannot be read is kept as the entry makes it.
            entry.SetAccessTypeFromText(accessType);
            entry.SetValueFromText(value, FALSE);
            ok = m_pDictionary->AddEntry(&entry) != FALSE;
        }
        // The breaks above leave ok true; here the archive's failure turns a record cut short into
        // a failed load.
        ok = ok && !archive.Failed();
    }
    if (ok)
        return TRUE;
    ReportFileError(FILE_ERROR_LOADING, ReportedPath(file), k_FailedLoading);
    return FALSE;
}

BOOL CZpfParameterFile::Save(IParameterFileJob*, const std::string&, const ParameterRunFlag*)
{
    return FALSE;
}

BOOL CZpfParameterFile::ReadFileInfo(IParameterFileJob*, CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    fileInfo.SetDescription(m_header.description);
    TIME64 time = 0;
    // With the run flag already cleared the date is not converted: time stays 0 and the method
    // still gives TRUE.
    if (IsRunning(pRunning) && !CDataConversion().StringToTime(m_header.date, &time, FALSE))
        return FALSE;
    // Once the run flag is found cleared, the remaining times come from the time value 0.
    const auto timeOrZero = [&] {
        // Static, because its address is used after the lambda has returned.
        static const TIME64 zero = 0;
        return IsRunning(pRunning) ? &time : &zero;
    };
    fileInfo.SetCreationTime(timeOrZero());
    fileInfo.SetCreationDate(timeOrZero());
    fileInfo.SetCreatedBy(m_header.user);
    fileInfo.SetModificationTime(timeOrZero());
    fileInfo.SetModificationDate(timeOrZero());
    fileInfo.SetModifiedBy(m_header.user);
    return TRUE;
}

BOOL CZpfParameterFile::ReadToolInfos(IParameterFileJob*, CToolInfos& toolInfos, const ParameterRunFlag*)
{
    toolInfos.SetToolVersion(m_header.toolVersion);
    return TRUE;
}

BOOL CZpfParameterFile::ReadDeviceCommissioning(IParameterFileJob*, CDeviceCommissioning& commissioning,
                                                const ParameterRunFlag*)
{
    commissioning.SetNodeId(m_header.nodeId);
    return TRUE;
}

BOOL CZpfParameterFile::ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                                             const ParameterRunFlag* pRunning)
{
    if (!m_pDictionary)
        return FALSE;
    StartReadingObjects(process, dictionary);
    bool failed = false;
    const std::unique_ptr<CObjectEntryListCursor> cursor = m_pDictionary->CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
    {
        // A rejected entry ends the walk here at the next step, or at the final return if it was
        // the last. A cleared run flag gives FALSE, unlike in LoadFromMemFile, and the entries
        // already added stay.
        if (failed || !IsRunning(pRunning))
            return FALSE;
        const CObjectEntryBase* entry = cursor->GetCurrent();
        if (!dictionary.AddEntry(entry))
        {
            // The loaded dictionary holds plain entries only.
            ReportObjectError(OBJECT_ERROR_READING_FILE, static_cast<const CObjectEntry*>(entry), "Internal Error!");
            failed = true;
        }
    }
    return failed ? FALSE : TRUE;
}

// A null pointer skips its word.
BOOL CZpfParameterFile::GetDeviceVersion(WORD* word1, WORD* word2, WORD* word3, WORD* word4) const
{
    WORD* const words[] = {word1, word2, word3, word4};
    for (size_t i = 0; i < 4; ++i)
        if (words[i])
            *words[i] = m_header.deviceVersion[i];
    return TRUE;
}
