#include "dialogs/SearchCommunicationDlg.h"

void CSearchCommunicationDlg::Init(CVirtualCommandSet_Manager*, HANDLE hStart, CCommandRoot*,
                                   const CStringArray&, BOOL)
{
    m_hFound = hStart;
}

BOOL CSearchCommunicationDlg::DoModal()
{
    return FALSE;
}
