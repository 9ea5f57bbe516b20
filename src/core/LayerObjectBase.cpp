/*
 * Gives the bare virtual device, device, interface and port their default answers, which hold
 * until a derived layer class overrides them. ExecuteCommand fails without looking at its
 * arguments and no gateway lock is reported as held, while the abort and time-out calls return
 * TRUE because there is nothing to hand the value to. Only the comparisons and name reads use
 * stored state, and nothing here sets it.
 */
#include "core/LayerObjectBase.h"

IMPLEMENT_DYNCREATE(CVirtualDeviceBase, CObject)
IMPLEMENT_DYNCREATE(CDeviceBase, CObject)
IMPLEMENT_DYNCREATE(CInterfaceBase, CObject)
IMPLEMENT_DYNCREATE(CPortBase, CObject)

// ---- CVirtualDeviceBase ---------------------------------------------------------------------

BOOL CVirtualDeviceBase::ExecuteCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}
BOOL CVirtualDeviceBase::IsGatewayLocked() const { return FALSE; }
BOOL CVirtualDeviceBase::SetAbort(LONG) { return TRUE; }

// ---- CDeviceBase ----------------------------------------------------------------------------

BOOL CDeviceBase::IsEqual(const CDeviceBase* pOther) const
{
    if (!pOther)
        return FALSE;
    // Both parts must match: two devices of the same name with instance keys 1 and 2 are
    // different.
    return m_name == pOther->m_name && m_instanceKey == pOther->m_instanceKey ? TRUE : FALSE;
}

BOOL CDeviceBase::GetName(std::string* pName) const { return CopyLayerObjectName(m_name, pName); }

BOOL CDeviceBase::ExecuteCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}
BOOL CDeviceBase::IsGatewayLocked() const { return FALSE; }
CGateway* CDeviceBase::GetCommandGateway() const { return nullptr; }
BOOL CDeviceBase::SetLockTimeout(LONG) { return TRUE; }

// ---- CInterfaceBase -------------------------------------------------------------------------

BOOL CInterfaceBase::SetLockTimeout(LONG) { return TRUE; }

// ---- CPortBase ------------------------------------------------------------------------------

BOOL CPortBase::IsEqual(const std::string& portName) const
{
    return m_portName == portName ? TRUE : FALSE;
}
BOOL CPortBase::GetPortName(std::string* pPortName) const
{
    return CopyLayerObjectName(m_portName, pPortName);
}
BOOL CPortBase::SetLockTimeout(LONG) { return TRUE; }
