#include "protocol/CANopen/SdoClient.h"

namespace
{
DWORD LittleEndian32(const BYTE bytes[4])
{
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
           static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

bool Same(BOOL a, BOOL b) { return (a != FALSE) == (b != FALSE); }
} // namespace

void CSdoClient::Begin(BYTE node, WORD index, BYTE subIndex)
{
    m_node = node;
    m_index = index;
    m_subIndex = subIndex;
    m_toggle = FALSE;
    m_uploadSize.reset();
    m_uploaded = 0;
}

BOOL CSdoClient::NextToggle()
{
    const BOOL toggle = m_toggle;
    m_toggle = toggle ? FALSE : TRUE;
    return toggle;
}

bool CSdoClient::Fits(const SSdoUploadAnswer& answer, DWORD room)
{
    const DWORD size = LittleEndian32(answer.data);
    return !answer.expeditedTransfer && answer.sizeIndicated && size >= 1 && size <= room;
}

void CSdoClient::ExpectUpload(const SSdoUploadAnswer& answer)
{
    m_uploaded = 0;
    m_uploadSize.reset();
    const DWORD size = LittleEndian32(answer.data);
    // A size of 0 says nothing of the object: the reader's buffer bounds such a transfer.
    if(answer.sizeIndicated && size != 0)
        m_uploadSize = size;
}

SSdoVerdict CSdoClient::OnUploadSegment(BOOL toggle, const SSdoSegmentAnswer& answer)
{
    if(!Same(answer.toggle, toggle))
        return {k_AbortToggle, answer.noMoreSegments ? 0u : k_AbortToggle};
    m_uploaded += answer.Count();
    if(!m_uploadSize || m_uploaded == *m_uploadSize ||
       (m_uploaded < *m_uploadSize && !answer.noMoreSegments))
        return {};
    // After a last segment that ends short the server has ended its transfer; it is told why
    // all the same.
    return LengthMismatch();
}

SSdoVerdict CSdoClient::OnDownloadSegment(BOOL toggle, BOOL answeredToggle, BOOL last)
{
    if(Same(answeredToggle, toggle))
        return {};
    return {k_AbortToggle, last ? 0u : k_AbortToggle};
}
