#include "core/LayerObjectBase.h"

IMPLEMENT_DYNCREATE(CVirtualDeviceBase, CObject)
IMPLEMENT_DYNCREATE(CDeviceBase, CObject)
IMPLEMENT_DYNCREATE(CInterfaceBase, CObject)
IMPLEMENT_DYNCREATE(CPortBase, CObject)

namespace
{
BOOL CopyName(const std::string& name, std::string* pTarget)
{
    if (!pTarget)
        return FALSE;
    *pTarget = name;
    return TRUE;
}
} // namespace

// ---- CVirtualDeviceBase ---------------------------------------------------------------------

void CVirtualDeviceBase::Serialize(CArchive&) {}
CVirtualDeviceBase* CVirtualDeviceBase::Clone() const { return nullptr; }

BOOL CVirtualDeviceBase::IsEqual(const CVirtualDeviceBase* pOther) const
{
    if (!pOther)
        return FALSE;
    return m_name == pOther->m_name && m_id == pOther->m_id ? TRUE : FALSE;
}

BOOL CVirtualDeviceBase::GetName(std::string* pName) const { return CopyName(m_name, pName); }

BOOL CVirtualDeviceBase::SetId(LONG id)
{
    m_id = id;
    return TRUE;
}

BOOL CVirtualDeviceBase::ExecuteCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}
BOOL CVirtualDeviceBase::IsGatewayLocked() const { return FALSE; }
BOOL CVirtualDeviceBase::SetAbort(LONG) { return TRUE; }
BOOL CVirtualDeviceBase::SetGatewayParameter(const std::string&, const void*, DWORD)
{
    return FALSE;
}
BOOL CVirtualDeviceBase::SetGatewayParameterString(const std::string&, const std::string&)
{
    return FALSE;
}
BOOL CVirtualDeviceBase::GetGatewayParameter(const std::string&, void*, DWORD) { return FALSE; }
BOOL CVirtualDeviceBase::GetGatewayParameterString(const std::string&, std::string*) { return FALSE; }

// ---- CDeviceBase ----------------------------------------------------------------------------

void CDeviceBase::Serialize(CArchive&) {}
CDeviceBase* CDeviceBase::Clone() const { return nullptr; }

BOOL CDeviceBase::IsEqual(const CDeviceBase* pOther) const
{
    if (!pOther)
        return FALSE;
    return m_name == pOther->m_name && m_instanceKey == pOther->m_instanceKey ? TRUE : FALSE;
}

BOOL CDeviceBase::GetName(std::string* pName) const { return CopyName(m_name, pName); }
BOOL CDeviceBase::ExecuteCommand(CCommandRoot*, CLayerManagerBase*, HANDLE, HANDLE)
{
    return FALSE;
}
BOOL CDeviceBase::IsGatewayLocked() const { return FALSE; }
CGateway* CDeviceBase::GetCommandGateway() const { return nullptr; }
BOOL CDeviceBase::SetLockTimeout(LONG) { return TRUE; }
BOOL CDeviceBase::SetGatewayParameter(const std::string&, const void*, DWORD) { return FALSE; }
BOOL CDeviceBase::SetGatewayParameterString(const std::string&, const std::string&)
{
    return FALSE;
}
BOOL CDeviceBase::GetGatewayParameter(const std::string&, void*, DWORD) { return FALSE; }
BOOL CDeviceBase::GetGatewayParameterString(const std::string&, std::string*) { return FALSE; }

// ---- CInterfaceBase -------------------------------------------------------------------------

void CInterfaceBase::Serialize(CArchive&) {}
CInterfaceBase* CInterfaceBase::Clone() const { return nullptr; }

BOOL CInterfaceBase::IsEqual(const CInterfaceBase* pOther) const
{
    if (!pOther)
        return FALSE;
    return m_name == pOther->m_name && m_id == pOther->m_id ? TRUE : FALSE;
}

BOOL CInterfaceBase::GetName(std::string* pName) const { return CopyName(m_name, pName); }

BOOL CInterfaceBase::SetId(LONG id)
{
    m_id = id;
    return TRUE;
}

BOOL CInterfaceBase::SetLockTimeout(LONG) { return TRUE; }

BOOL CInterfaceBase::SetGatewayParameter(const std::string&, const void*, DWORD) { return FALSE; }
BOOL CInterfaceBase::SetGatewayParameterString(const std::string&, const std::string&)
{
    return FALSE;
}
BOOL CInterfaceBase::GetGatewayParameter(const std::string&, void*, DWORD) { return FALSE; }
BOOL CInterfaceBase::GetGatewayParameterString(const std::string&, std::string*) { return FALSE; }

// ---- CPortBase ------------------------------------------------------------------------------

void CPortBase::Serialize(CArchive&) {}
CPortBase* CPortBase::Clone() const { return nullptr; }
BOOL CPortBase::IsEqual(const std::string& portName) const
{
    return m_portName == portName ? TRUE : FALSE;
}
BOOL CPortBase::GetPortName(std::string* pPortName) const
{
    return CopyName(m_portName, pPortName);
}
BOOL CPortBase::SetLockTimeout(LONG) { return TRUE; }
BOOL CPortBase::SetGatewayParameter(const std::string&, const void*, DWORD) { return FALSE; }
BOOL CPortBase::SetGatewayParameterString(const std::string&, const std::string&) { return FALSE; }
BOOL CPortBase::GetGatewayParameter(const std::string&, void*, DWORD) { return FALSE; }
BOOL CPortBase::GetGatewayParameterString(const std::string&, std::string*) { return FALSE; }
