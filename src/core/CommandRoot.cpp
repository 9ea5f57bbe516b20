/*
 * Holds what a command needs to be described, run and recorded: its identity, parameters, status,
 * error and timing, with borrowed pointers to a gateway and a journal manager. Execute hands the
 * command to the bound gateway, so a gateway has to be set first, and brackets that call with the
 * journal's time measurement. The outcome is kept in a status and an optional error record, where
 * a null record means that no error is held. The same state can be copied, restored from another
 * command with the same id, archived in binary form or exchanged as a "Command" XML element.
 */
#include "core/CommandRoot.h"

#include <memory>

#include "core/ArchiveParts.h"
#include "core/DataConversion.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/Gateway.h"
#include "core/JournalManagerBase.h"
#include "core/JournalTime.h"
#include "core/LayerParameter.h"
#include "core/TextRows.h"
#include "platform/Archive.h"
#include "platform/StringFormat.h"

IMPLEMENT_SERIAL(CCommandRoot, CObject, 1)

namespace
{
// Serialize writes this number first and reads nothing further from an archive that carries
// another one, so it has to change together with the order or the types of the stored fields.
constexpr INT32 k_ArchiveVersion = 1;
} // namespace

CCommandRoot::CCommandRoot()
    : m_pParameterInfo(std::make_unique<CParameterInfo>()),
      m_pLayerParameterStack(std::make_unique<CLayerParameterStack>()),
      m_pJournalTime(std::make_unique<CJournalTime>())
{
    // The parts already exist here; ResetCommand brings them and the plain fields to their
    // starting state.
    ResetCommand();
}

// Runs the default constructor first because the assignment copies a part only when both commands
// have it; without the parts, parameters and times would be dropped.
CCommandRoot::CCommandRoot(const CCommandRoot& other) : CCommandRoot()
{
    *this = other;
}

// Only the owned parts are released. The gateway and the journal manager are borrowed and stay
// with whoever bound them.
CCommandRoot::~CCommandRoot()
{
    m_pParameterInfo.reset();
    m_pLayerParameterStack.reset();
    m_pJournalTime.reset();
    m_pErrorInfo.reset();
}

// Puts values, status and bindings back to those of another command with the same id, without the
// full rebuild that assignment does. Name, layer id and journal time are left alone. A FALSE comes
// before status, error, bindings or timeout are touched.
BOOL CCommandRoot::RestoreFrom(const CCommandRoot& pristine)
{
    // The parameter restore stands last in the condition, so it runs only after the identity and
    // null checks have passed.
    if (&pristine == this || m_commandId != pristine.m_commandId || !m_pParameterInfo ||
        !pristine.m_pParameterInfo || !m_pParameterInfo->RestoreValuesFrom(*pristine.m_pParameterInfo))
        return FALSE;
    if (m_pLayerParameterStack && pristine.m_pLayerParameterStack)
        *m_pLayerParameterStack = *pristine.m_pLayerParameterStack;
    m_status = pristine.m_status;
    // Drops the current error even when the other command holds none, and keeps its record for the
    // next SetStatus.
    KeepSpareErrorInfo();
    if (pristine.m_pErrorInfo)
        m_pErrorInfo = std::make_unique<CErrorInfo>(*pristine.m_pErrorInfo);
    m_pGateway = pristine.m_pGateway;
    // Neither command is shared with another thread while it is restored: no fence is needed.
    m_pJournalManager.store(pristine.m_pJournalManager.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
    m_timeout = pristine.m_timeout;
    m_gatewayLocked = pristine.m_gatewayLocked;
    m_journalEnabled = pristine.m_journalEnabled;
    return TRUE;
}

// Clears identity, bindings, status, error and parameters. The layer parameter stack and the spare
// error record are not touched, so a caller that needs another stack has to set it itself, as
// operator= does.
void CCommandRoot::ResetCommand()
{
    m_journalEnabled = TRUE;
    m_pJournalManager = nullptr;
    m_pGateway = nullptr;
    m_name.clear();
    m_layerId = NO_LAYER;
    m_commandId = 0;
    m_status = COMMAND_IDLE;
    // -1 stands for no timeout set; ResetTimeout returns to the same value.
    m_timeout = -1;
    m_gatewayLocked = FALSE;
    m_pErrorInfo.reset();
    if (m_pParameterInfo)
        m_pParameterInfo->DeleteAll();
    if (m_pJournalTime)
        m_pJournalTime->Init();
}

CCommandRoot& CCommandRoot::operator=(const CCommandRoot& other)
{
    // Without this test a self-assignment would wipe the source in ResetCommand before anything
    // was copied from it.
    if (&other == this)
        return *this;
    // Resetting first means that whatever the source lacks, such as an error record, is also
    // absent here afterwards. The gateway lock flag is not copied and stays FALSE from this reset.
    ResetCommand();
    m_name = other.m_name;
    m_commandId = other.m_commandId;
    m_layerId = other.m_layerId;
    m_timeout = other.m_timeout;
    m_status = other.m_status;
    if (other.m_pErrorInfo)
        m_pErrorInfo = std::make_unique<CErrorInfo>(*other.m_pErrorInfo);
    // An atomic pointer cannot be assigned from another one, hence the separate load and store.
    m_pJournalManager.store(other.m_pJournalManager.load());
    m_pGateway = other.m_pGateway;
    m_journalEnabled = other.m_journalEnabled;
    if (m_pJournalTime && other.m_pJournalTime)
        *m_pJournalTime = *other.m_pJournalTime;
    if (m_pParameterInfo && other.m_pParameterInfo)
        *m_pParameterInfo = *other.m_pParameterInfo;
    if (m_pLayerParameterStack && other.m_pLayerParameterStack)
        *m_pLayerParameterStack = *other.m_pLayerParameterStack;
    return *this;
}

// The caller owns the returned command and has to delete it. The copy is a plain CCommandRoot,
// whatever class this object belongs to.
CCommandRoot* CCommandRoot::Clone() const
{
    // The smart pointer frees the new command if the assignment throws; ownership is given up only
    // at the return.
    auto pClone = std::make_unique<CCommandRoot>();
    *pClone = *this;
    return pClone.release();
}

BOOL CCommandRoot::SetCommandInfo(const std::string& name, LayerId layerId, DWORD commandId)
{
    m_name = name;
    m_layerId = layerId;
    m_commandId = commandId;
    return TRUE;
}

BOOL CCommandRoot::SetCommandName(const std::string& name)
{
    m_name = name;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Parameters

BOOL CCommandRoot::AddParameter(int index, const std::string& name, DataType type)
{
    // Without a parameter info there is nowhere to add to and the answer is FALSE; the other Add
    // methods follow the same rule.
    return m_pParameterInfo ? m_pParameterInfo->AddParameter(index, name, type) : FALSE;
}

BOOL CCommandRoot::AddParameterEx(int index, const std::string& name, DataType type,
                                  BOOL visible, BOOL editable)
{
    return m_pParameterInfo ? m_pParameterInfo->AddParameterEx(index, name, type, visible, editable)
                            : FALSE;
}

BOOL CCommandRoot::AddArrayParameter(int index, const std::string& name, DataType type,
                                     DWORD elementCount)
{
    return m_pParameterInfo ? m_pParameterInfo->AddArrayParameter(index, name, type, elementCount)
                            : FALSE;
}

BOOL CCommandRoot::AddReturnParameter(int index, const std::string& name, DataType type)
{
    return m_pParameterInfo ? m_pParameterInfo->AddReturnParameter(index, name, type) : FALSE;
}

BOOL CCommandRoot::AddReturnParameterEx(int index, const std::string& name, DataType type,
                                        BOOL visible)
{
    return m_pParameterInfo ? m_pParameterInfo->AddReturnParameterEx(index, name, type, visible)
                            : FALSE;
}

BOOL CCommandRoot::AddArrayReturnParameter(int index, const std::string& name, DataType type,
                                           DWORD elementCount)
{
    return m_pParameterInfo
               ? m_pParameterInfo->AddArrayReturnParameter(index, name, type, elementCount)
               : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Status and error

BOOL CCommandRoot::SetStatus(BOOL success, const CErrorInfo* pErrorInfo)
{
    // Status and error are set independently. After SetStatus(FALSE, nullptr) the command is
    // failed but holds no error, so GetErrorCode returns FALSE and RunCommandFrame reports code 0,
    // or with CodeIfHeld leaves the caller's variable alone.
    m_status = success ? COMMAND_SUCCESSFUL : COMMAND_FAILED;
    // Has to come before the new error is taken: it clears the old one when pErrorInfo is null and
    // supplies the record that is reused below.
    KeepSpareErrorInfo();
    if (pErrorInfo)
    {
        // The record of an earlier execution is reused: a command runs over and over, and an
        // empty record copies without a single allocation.
        m_pErrorInfo = m_pSpareErrorInfo ? std::move(m_pSpareErrorInfo) : std::make_unique<CErrorInfo>();
        *m_pErrorInfo = *pErrorInfo;
        // The lowest command that took the error names it; upper commands keep that name.
        if (!m_pErrorInfo->HasCommandName())
            m_pErrorInfo->SetCommandName(m_name);
    }
    return TRUE;
}

void CCommandRoot::ResetStatus()
{
    m_status = COMMAND_IDLE;
    KeepSpareErrorInfo();
}

// Moves the current error record aside for reuse, which leaves m_pErrorInfo null and so the
// command without an error. When no error is held, an earlier spare stays available.
void CCommandRoot::KeepSpareErrorInfo()
{
    if (!m_pErrorInfo)
        return;
    // Emptied before it is put aside, so that no code or command name of an old error waits in the
    // spare.
    m_pErrorInfo->Reset();
    m_pSpareErrorInfo = std::move(m_pErrorInfo);
}

// Without an error the output is reset and the result is still TRUE; FALSE means only that
// pErrorInfo was null.
BOOL CCommandRoot::GetErrorInfo(CErrorInfo* pErrorInfo) const
{
    if (!pErrorInfo)
        return FALSE;
    if (m_pErrorInfo)
        *pErrorInfo = *m_pErrorInfo;
    else
        pErrorInfo->Reset();
    return TRUE;
}

BOOL CCommandRoot::GetErrorCode(DWORD* pErrorCode) const
{
    // Unlike GetErrorInfo, this leaves the output untouched when no error is held. The CodeIfHeld
    // mode of RunCommandFrame depends on that.
    if (!pErrorCode || !m_pErrorInfo)
        return FALSE;
    *pErrorCode = m_pErrorInfo->GetErrorCode();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Bindings

BOOL CCommandRoot::SetGateway(CGateway* pGateway)
{
    // The pointer is borrowed, so the gateway has to outlive the binding. RunWithGateway binds it
    // for one Execute and takes it off afterwards.
    m_pGateway = pGateway;
    return TRUE;
}

void CCommandRoot::SetJournalManager(CJournalManagerBase* pJournalManager)
{
    // The release pairs with the acquire in Execute: a thread that sees the new pointer there also
    // sees everything written to the manager before this call.
    m_pJournalManager.store(pJournalManager, std::memory_order_release);
}

BOOL CCommandRoot::SetTimeout(LONG timeout)
{
    m_timeout = timeout;
    return TRUE;
}

BOOL CCommandRoot::ResetTimeout()
{
    m_timeout = -1;
    return TRUE;
}

BOOL CCommandRoot::SetJournalEnabled(BOOL enabled)
{
    m_journalEnabled = enabled;
    return TRUE;
}

// Returns the gateway's result and does not set the status itself. Without a gateway it returns
// FALSE at once, leaving status and error as they were and making no journal entry.
BOOL CCommandRoot::Execute(CLayerManagerBase* pLowerManager, HANDLE hLowerHandle,
                           HANDLE hTransaction)
{
    if (!m_pGateway)
        return FALSE;
    // One reading for the whole run: an unbinding meanwhile takes effect with the next command.
    CJournalManagerBase* const pJournalManager = m_pJournalManager.load(std::memory_order_acquire);
    // Timing runs whenever a journal manager is bound, even if the command is not added to the
    // journal afterwards.
    if (pJournalManager)
        pJournalManager->StartCommandTime(m_pJournalTime.get());
    const BOOL result = m_pGateway->ProcessCommand(this, pLowerManager, hLowerHandle, hTransaction);
    if (pJournalManager)
    {
        // The time is stopped before AddCommand, so the command handed to the journal already
        // carries its finished measurement. The result is not tested, so failed commands are added
        // as well.
        pJournalManager->StopCommandTime(m_pJournalTime.get());
        // An entry needs both a transaction handle and journaling enabled for this command.
        if (hTransaction && m_journalEnabled)
            pJournalManager->AddCommand(m_layerId, hTransaction, this);
    }
    // The layer above keeps its handle locked while the gateway still holds its lock.
    m_gatewayLocked = m_pGateway->IsLocked();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Layer parameters

BOOL CCommandRoot::SetLayerParameterStack(const CLayerParameterStack* pStack)
{
    // The stack is copied by value, so the caller keeps its own and may change it later without
    // affecting the command.
    if (!m_pLayerParameterStack || !pStack)
        return FALSE;
    *m_pLayerParameterStack = *pStack;
    return TRUE;
}

BOOL CCommandRoot::GetLayerParameterStack(CLayerParameterStack* pStack) const
{
    if (!m_pLayerParameterStack || !pStack)
        return FALSE;
    *pStack = *m_pLayerParameterStack;
    return TRUE;
}

BOOL CCommandRoot::GetLayerParameter(LayerId layerId, const std::string& name, void* pData,
                                     DWORD size, CErrorInfo* pErrorInfo) const
{
    return AccessOrMarkBadParameter(
        m_pLayerParameterStack.get(), pErrorInfo, [&](const CLayerParameterStack& stack) {
            return stack.GetParameter(layerId, name, pData, size);
        });
}

// ---------------------------------------------------------------------------------------------
// Texts

namespace
{
// Used in both directions: WriteCommandXml writes these texts and ReadCommandXml looks them up
// again. Changing one makes files that hold the old text unreadable, because an unknown layer is
// refused.
constexpr STextRow<LayerId> k_LayerTexts[] = {
    {NO_LAYER, "NoLayer"},
    {INTERFACE_LAYER, "Interface Layer"},
    {PROTOCOL_STACK_LAYER, "Protocol Layer"},
    {DEVICE_COMMAND_SET_LAYER, "Device Layer"},
    {VIRTUAL_COMMAND_SET_LAYER, "Application Layer"},
};

// These texts are also the "Status" values in XML. Here an unknown text is not refused but read as
// COMMAND_IDLE.
constexpr STextRow<CommandStatus> k_StatusTexts[] = {
    {COMMAND_IDLE, "Idle"},
    {COMMAND_SUCCESSFUL, "Successful"},
    {COMMAND_FAILED, "Failed"},
};
} // namespace

std::string CCommandRoot::GetLayerText(LayerId layerId)
{
    const char* text = FindTextOfValue(k_LayerTexts, layerId);
    // A value without a row gives an empty text; building a std::string from the null pointer
    // would be undefined behaviour.
    return text ? text : "";
}

std::string CCommandRoot::GetStatusText(CommandStatus status)
{
    const char* text = FindTextOfValue(k_StatusTexts, status);
    return text ? text : "";
}

// ---------------------------------------------------------------------------------------------
// Archive

void CCommandRoot::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The load branch reads in exactly this order, so both have to change together. The
        // timeout is stored as 32 bits, whatever the width of LONG. Gateway, journal manager and
        // layer parameter stack are not archived.
        ar << k_ArchiveVersion << m_name << m_layerId << m_commandId << static_cast<INT32>(m_timeout)
           << m_status << m_gatewayLocked;
        StoreOptionalPart(ar, m_pErrorInfo);
        StoreOptionalPart(ar, m_pParameterInfo);
        ar << m_journalEnabled;
        StoreOptionalPart(ar, m_pJournalTime);
        return;
    }

    // Done before the version is looked at, so a refused archive leaves a reset command instead of
    // the previous contents.
    ResetCommand();
    INT32 version = 0;
    ar >> version;
    if (ar.Failed() || version != k_ArchiveVersion)
        return;

    // Read through an INT32 to match the stored width; reading straight into a wider LONG would
    // shift every field after it.
    INT32 timeout = -1;
    ar >> m_name >> m_layerId >> m_commandId >> timeout >> m_status >> m_gatewayLocked;
    m_timeout = timeout;
    LoadOptionalPart(ar, m_pErrorInfo);
    LoadOptionalPart(ar, m_pParameterInfo);
    ar >> m_journalEnabled;
    LoadOptionalPart(ar, m_pJournalTime);
    // A corrupt or truncated archive leaves a reset command, not a half-read one.
    if (ar.Failed())
        ResetCommand();
}

// ---------------------------------------------------------------------------------------------
// "Command" element

namespace
{
// The first "Command" element at or below the part, children in order, each before its own
// children. Walks with its own stack, so a deeply nested document cannot exhaust the thread's.
CXXMLFile::CElement* FindCommandElement(CXXMLFile::CElement* pTop)
{
    // The top element must not be null, since it is dereferenced as soon as it is taken off the
    // stack.
    std::vector<CXXMLFile::CElement*> pending{pTop};
    while (!pending.empty())
    {
        CXXMLFile::CElement* pElement = pending.back();
        pending.pop_back();
        if (pElement->m_text == "Command")
            return pElement;
        // Pushed in reverse because the last one pushed is taken first. With children A and B, B
        // is pushed before A, so A and everything below it are searched before B.
        for (auto it = pElement->m_children.rbegin(); it != pElement->m_children.rend(); ++it)
        {
            if (CXXMLFile::CElement* pChild = CXXMLFile::AsElement(it->get()))
                pending.push_back(pChild);
        }
    }
    return nullptr;
}
} // namespace

// Returns the new element, or null on failure. When writing the parameters fails, the "Command"
// element has already been added to the file.
CXXMLFile::CElement* CCommandRoot::WriteCommandXml(CXXMLFile* pFile,
                                                   CXXMLFile::CElementPart* pParent,
                                                   BOOL visibleOnly) const
{
    if (!pFile || !pParent)
        return nullptr;
    CXXMLFile::CElement* pElement = pFile->AddElement(pParent, "Command");
    if (!pElement)
        return nullptr;

    // Both stay empty without a journal time, and the attributes are written all the same.
    std::string runTime;
    std::string duration;
    if (m_pJournalTime)
    {
        m_pJournalTime->GetJournalRunTimeText(runTime);
        m_pJournalTime->GetCommandDurationText(duration);
    }
    auto& attributes = pElement->m_attributes;
    attributes["Name"] = m_name;
    attributes["Layer"] = GetLayerText(m_layerId);
    attributes["CommandId"] = FormatString("%u", m_commandId);
    attributes["Status"] = GetStatusText(m_status);
    // A command without an error writes 0. ReadCommandXml turns that into an error record with
    // code 0, so after a round trip GetErrorCode returns TRUE with 0 where it returned FALSE
    // before.
    attributes["ErrorCode"] = FormatString("%u", m_pErrorInfo ? m_pErrorInfo->GetErrorCode() : 0u);
    attributes["JournalRunTime"] = runTime;
    attributes["CommandDuration"] = duration;

    if (m_pParameterInfo && !m_pParameterInfo->WriteXml(pFile, pElement, visibleOnly))
        return nullptr;
    return pElement;
}

// Fields are assigned as they are read and nothing is reset first. After a FALSE, those read
// before the failure already hold the file's values.
BOOL CCommandRoot::ReadCommandXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pPart)
{
    CXXMLFile::CElement* pElement = CXXMLFile::AsElement(pPart);
    if (!pFile || !pElement || pElement->m_text != "Command")
        return FALSE;

    const std::string* pName = CXXMLFile::FindAttribute(pElement, "Name");
    if (!pName)
        return FALSE;
    m_name = *pName;

    const std::string* pLayer = CXXMLFile::FindAttribute(pElement, "Layer");
    if (!pLayer)
        return FALSE;
    // Only the four layers are read; "NoLayer" is not one.
    const STextRow<LayerId>* pLayerRow = FindRowOfText(k_LayerTexts, *pLayer);
    // An unknown text is mapped to NO_LAYER, so the one test below refuses it together with a
    // literal "NoLayer".
    m_layerId = pLayerRow ? pLayerRow->value : NO_LAYER;
    if (m_layerId == NO_LAYER)
        return FALSE;

    CDataConversion conversion;
    const std::string* pCommandId = CXXMLFile::FindAttribute(pElement, "CommandId");
    DWORD commandId = 0;
    // Decimal, matching the "%u" of WriteCommandXml. The FALSE keeps the conversion from showing a
    // message.
    if (!pCommandId || !conversion.DecStringToUInt32(*pCommandId, &commandId, FALSE))
        return FALSE;
    m_commandId = commandId;

    const std::string* pStatus = CXXMLFile::FindAttribute(pElement, "Status");
    const std::string* pErrorCode = CXXMLFile::FindAttribute(pElement, "ErrorCode");
    DWORD errorCode = 0;
    // The status is taken over only together with a readable error code; otherwise status and
    // error both keep what the command had.
    if (conversion.DecStringToUInt32(pErrorCode ? *pErrorCode : std::string(), &errorCode, FALSE))
    {
        m_pErrorInfo = std::make_unique<CErrorInfo>();
        m_pErrorInfo->SetErrorCode(errorCode);
        const std::string status = pStatus ? *pStatus : std::string();
        const STextRow<CommandStatus>* pStatusRow = FindRowOfText(k_StatusTexts, status);
        m_status = pStatusRow ? pStatusRow->value : COMMAND_IDLE;
    }

    if (m_pJournalTime)
    {
        const std::string* pRunTime = CXXMLFile::FindAttribute(pElement, "JournalRunTime");
        const std::string* pDuration = CXXMLFile::FindAttribute(pElement, "CommandDuration");
        m_pJournalTime->SetJournalRunTimeText(pRunTime ? *pRunTime : std::string());
        m_pJournalTime->SetCommandDurationText(pDuration ? *pDuration : std::string());
    }

    // Only the first child element decides: a "ParameterInfo" gives the result of its own reading,
    // any other element ends with TRUE and no parameters read. Children that are not elements are
    // skipped.
    for (const auto& pChild : pElement->m_children)
    {
        CXXMLFile::CElement* pChildElement = CXXMLFile::AsElement(pChild.get());
        if (!pChildElement)
            continue;
        if (pChildElement->m_text == "ParameterInfo" && m_pParameterInfo)
            return m_pParameterInfo->ReadXml(pFile, pChildElement);
        return TRUE;
    }
    // Reached only when the element has no child element at all.
    return FALSE;
}

BOOL CCommandRoot::ReadCommandXmlString(const std::string& text)
{
    CXXMLFile file;
    if (!file.Parse(text))
        return FALSE;
    // The top-level parts are searched in document order and the first "Command" found settles the
    // result; if reading it fails, no later one is tried.
    for (const auto& pPart : file.GetRoot()->m_children)
    {
        CXXMLFile::CElement* pTop = CXXMLFile::AsElement(pPart.get());
        if (!pTop)
            continue;
        if (CXXMLFile::CElement* pCommand = FindCommandElement(pTop))
            return ReadCommandXml(&file, pCommand);
    }
    return FALSE;
}
