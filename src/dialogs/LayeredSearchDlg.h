#pragma once
// What the device and the gateway search dialogs share: a worker of the layered searches (a
// CSearchDeviceCommunicationThread or one derived from it), made with the dialog. The worker
// reads the candidates and reports to the dialog: it ends before they go.

#include <memory>

#include "dialogs/CommunicationSearchDlg.h"
#include "dialogs/SearchDeviceCommunicationThread.h"

template <class Thread>
class CLayeredSearchDlg : public CCommunicationSearchDlg
{
public:
    ~CLayeredSearchDlg() override
    {
        if (m_pWorker)
            m_pWorker->StopSearchThread();
    }

    // Asked before a setting that answered is handed over to this dialog.
    void SetFoundSettingCheck(FoundSettingCheck check)
    {
        if (m_pWorker)
            m_pWorker->SetFoundSettingCheck(std::move(check));
    }

protected:
    CLayeredSearchDlg() : m_pWorker(std::make_unique<Thread>()) {}

    CCommunicationThreadBase* Worker() const override { return m_pWorker.get(); }
    void GiveCandidates() override { m_pWorker->SetCandidates(&m_candidates); }
    // Gives the worker the models and a copy of the probe; FALSE without a worker.
    BOOL PrepareWorker(const CCommandRoot* pProbe)
    {
        if (!m_pWorker)
            return FALSE;
        m_pWorker->SetModels(m_pDeviceModel, m_pCommunicationModel);
        m_pWorker->SetProbe(pProbe);
        return TRUE;
    }

    std::unique_ptr<Thread> m_pWorker;
};
