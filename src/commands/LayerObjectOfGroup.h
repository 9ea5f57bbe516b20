#pragma once
// What a device and a virtual device hold alike: the managers of the layer below (which only the
// prototype in its manager owns), the gateway its commands run through, the command group whose
// commands are bound to that gateway, a journal binding and its own error handling. TBase is the
// layer's object base, TGroup its command group base, TLowerManager the manager class below.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/CommandGroupBase.h"
#include "core/BoundCommandRun.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/LayerObjectBase.h"

template <class TBase, class TGroup, class TLowerManager>
class TLayerObjectOfGroup
    : public TGatewayParameters<TBase, TLayerObjectOfGroup<TBase, TGroup, TLowerManager>>
{
public:
    ~TLayerObjectOfGroup() override
    {
        // The group's commands are bound to the gateway, so the group goes first.
        m_pCommandGroup.reset();
        m_pErrorHandling.reset();
        m_pGateway.reset();
        m_lowerManagers.clear();
    }

    BOOL ExecuteCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override
    {
        if (!pCommand)
            return FALSE;
        return RunWithGateway(*pCommand, m_pGateway.get(), m_pJournalManager, pLowerManager,
                              hLowerHandle, hTransaction);
    }
    BOOL IsGatewayLocked() const override
    {
        return m_pGateway && m_pGateway->IsLocked() ? TRUE : FALSE;
    }
    // The command description of the type's command group, as XML text.
    virtual BOOL WriteCommandInfo(std::string* pText)
    {
        return WriteCommandInfoText(m_pCommandGroup.get(), pText);
    }

    // Binds the journal here, on every manager below and on the group's commands.
    virtual void InitJournalManager(CJournalManagerBase* pJournalManager)
    {
        m_pJournalManager = pJournalManager;
        for (const auto& pManager : m_lowerManagers)
            pManager->InitJournalManager(pJournalManager);
        if (m_pCommandGroup)
            m_pCommandGroup->InitJournalManager(pJournalManager);
    }
    virtual void ResetJournalManager()
    {
        m_pJournalManager = nullptr;
        for (const auto& pManager : m_lowerManagers)
            pManager->ResetJournalManager();
        if (m_pCommandGroup)
            m_pCommandGroup->ResetJournalManager();
    }

    virtual BOOL DeleteErrorHandling()
    {
        m_pErrorHandling.reset();
        return TRUE;
    }

    CGateway* GetGateway() const { return m_pGateway.get(); }

protected:
    explicit TLayerObjectOfGroup(std::unique_ptr<TGroup> pGroup)
        : m_pCommandGroup(std::move(pGroup))
    {
    }
    // A copy: the base's, the journal binding and a clone of the gateway, with the new group
    // bound to both; no managers below.
    TLayerObjectOfGroup(const TLayerObjectOfGroup& other, std::unique_ptr<TGroup> pGroup)
        : TGatewayParameters<TBase, TLayerObjectOfGroup>(other),
          m_pJournalManager(other.m_pJournalManager.load()),
          m_pCommandGroup(std::move(pGroup))
    {
        if (other.m_pGateway)
            m_pGateway.reset(other.m_pGateway->Clone());
        if (m_pCommandGroup)
        {
            m_pCommandGroup->InitGateway(m_pGateway.get());
            if (m_pJournalManager)
                m_pCommandGroup->InitJournalManager(m_pJournalManager);
        }
    }

    // Ownership of the manager passes to the object; FALSE for null.
    BOOL AdoptLowerManager(TLowerManager* pManager)
    {
        if (!pManager)
            return FALSE;
        m_lowerManagers.emplace_back(pManager);
        return TRUE;
    }
    // The manager below that a registration goes to: the one find(&manager) gives, else the
    // first one, else a new one from make(), which *pCreated owns until KeepCreated.
    template <class Find, class Make>
    TLowerManager* LowerManagerOfRegistration(Find&& find, Make&& make,
                                              std::unique_ptr<TLowerManager>* pCreated)
    {
        TLowerManager* pManager = nullptr;
        if (find(&pManager))
            return pManager;
        if (!m_lowerManagers.empty())
            return m_lowerManagers.front().get();
        *pCreated = make();
        return pCreated->get();
    }
    // A manager made for a registration that went well joins the others.
    void KeepCreated(std::unique_ptr<TLowerManager> pCreated)
    {
        if (pCreated)
            m_lowerManagers.push_back(std::move(pCreated));
    }
    // call(manager) on every manager below; TRUE when it succeeded on all of them.
    template <class Call>
    BOOL OnEveryLowerManager(Call&& call) const
    {
        BOOL all = TRUE;
        for (const auto& pManager : m_lowerManagers)
        {
            if (!call(*pManager))
                all = FALSE;
        }
        return all;
    }

    // The first steps of a gateway replacement: the group lets go of the gateway, which goes.
    void DropGateway()
    {
        if (m_pCommandGroup)
            m_pCommandGroup->InitGateway(nullptr);
        m_pGateway.reset();
    }
    // The new gateway, emptied of its parameters and given its own by addParameters(gateway),
    // is the one the group is bound to; FALSE, leaving no gateway, for none.
    template <class AddParameters>
    BOOL TakeGateway(std::unique_ptr<CGateway> pGateway, AddParameters&& addParameters)
    {
        m_pGateway = std::move(pGateway);
        if (!m_pGateway)
            return FALSE;
        m_pGateway->DeleteAllParameters();
        addParameters(*m_pGateway);
        if (m_pCommandGroup)
            m_pCommandGroup->InitGateway(m_pGateway.get());
        return TRUE;
    }
    // The gateway's abort value; TRUE without gateway.
    BOOL AbortGateway(LONG value) { return m_pGateway ? m_pGateway->SetAbort(value) : TRUE; }

    std::vector<std::unique_ptr<TLowerManager>> m_lowerManagers;
    std::unique_ptr<CGateway> m_pGateway;
    // Bound and unbound by handle while a command may read it: swapped atomically. The journal
    // manager itself lives as long as the model that binds it.
    std::atomic<CJournalManagerBase*> m_pJournalManager{nullptr};
    std::unique_ptr<CErrorHandling> m_pErrorHandling;
    std::unique_ptr<TGroup> m_pCommandGroup;
};
