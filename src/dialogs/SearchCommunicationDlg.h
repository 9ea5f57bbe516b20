#pragma once
// The modal dialogs that search the names, baud rates and node ids for a device that answers a
// probe command. Until they are built, every search ends having found nothing.

#include "platform/Collections.h"
#include "platform/Types.h"

class CCommandRoot;
class CVirtualCommandSet_Manager;

class CSearchCommunicationDlg
{
public:
    CSearchCommunicationDlg() = default;
    virtual ~CSearchCommunicationDlg() = default;

    // The manager to open candidates with, the handle to start from, the probe that a candidate
    // must execute, the wanted names (an empty one leaves the choice to the search).
    void Init(CVirtualCommandSet_Manager* pManager, HANDLE hStart, CCommandRoot* pProbe,
              const CStringArray& names, BOOL flag);
    // TRUE when the search ended on a working setting.
    BOOL DoModal();
    // The handle the search ended with.
    HANDLE GetHandle() const { return m_hFound; }

protected:
    HANDLE m_hFound = nullptr;
};

// The search over every node id of a CAN network; it also tells the node id found.
class CSearchCommunicationWholeCanIdRangeDlg : public CSearchCommunicationDlg
{
public:
    BYTE GetNodeId() const { return m_nodeId; }

private:
    BYTE m_nodeId = 0;
};
