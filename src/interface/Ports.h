#pragma once
// The ports: one connection of an interface (a COM port, a USB or HID device, a CAN channel).
// A port owns its own clone of a driver gateway and passes every port operation to it. The port
// an interface keeps is never opened; the handle map keeps a clone of it per open handle, and
// only those clones are opened.

#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "commands/Command_I.h"
#include "core/LayerObjectBase.h"
#include "interface/DriverGateways.h"
#include "interface/GatewayOwner.h"
#include "platform/Collections.h"

class CCommandRoot;
class CErrorInfo;
class CJournalManagerBase;

// Holds all behaviour of the ports; the leaves differ in their producer, their default interface
// name and the commands they describe.
class CPort : public TGatewayOwner<CPortBase, CPort>
{
    DECLARE_DYNAMIC(CPort)

public:
    ~CPort() override;

    CPort* AsPort() override { return this; }

    // Gateway and selections. Without a gateway every forwarding operation fails, raising
    // "Internal Error" where it takes an error record.
    BOOL InitPort(WORD boardNumber, WORD nameOffset);
    // The port's gateway becomes a clone of the given one, without named parameters.
    virtual BOOL InitGateway(CGatewayIToDrv* pGateway);
    BOOL InitBaudrateSelection(const CDWordArray& baudrates);
    BOOL InitDefaultPortSettings(DWORD baudrate, DWORD timeout);
    BOOL UpdatePortNameSelection(const CPortList& portsInUse);
    BOOL IsPortNameValid(const std::string& portName);
    BOOL GetPortNameSelection(CStringArray* pNames, CErrorInfo* pErrorInfo);
    BOOL GetBaudrateSelection(CDWordArray* pBaudrates, CErrorInfo* pErrorInfo);
    BOOL UnsupportedOperation(DWORD value, CErrorInfo* pErrorInfo);

    // The connection. A successful open names the port; a successful close deletes the gateway.
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo);
    BOOL ReopenPort(CErrorInfo* pErrorInfo);
    BOOL ClosePort(CErrorInfo* pErrorInfo);
    BOOL ResetPort(CErrorInfo* pErrorInfo);

    // Settings
    BOOL GetDefaultPortSettings(DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo);
    BOOL SetDefaultPortSettings(DWORD baudrate, DWORD timeout, CErrorInfo* pErrorInfo);
    BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo* pErrorInfo);
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,
                         CErrorInfo* pErrorInfo);
    BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo);
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo);

    // Names; FALSE for a null target.
    BOOL GetInterfaceName(std::string* pName) const;
    BOOL GetPortInterfaceName(WORD boardNumber, WORD nameOffset);

    // Runs an interface command on the port's gateway; FALSE for a null command.
    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE hTransaction);
    // The "CommandInfo" description of the port's commands; FALSE for a null target.
    BOOL WriteCommandInfo(std::string* pCommandInfo);

    // The journal bound to the commands the port runs; the first two reach the kept commands.
    void InitJournalManager(CJournalManagerBase* pJournalManager);
    void ResetJournalManager();
    BOOL SetJournal(HANDLE handle, CJournalManagerBase* pJournalManager);
    BOOL ResetJournal();

    BOOL StartTracing(const std::string& fileName, CErrorInfo* pErrorInfo);
    BOOL StopTracing(CErrorInfo* pErrorInfo);

    // The holders of an open handle: a second open of the same pair shares the handle, and only
    // the last close ends it. Called under the handle record's lock.
    int AddUser() { return ++m_userCount; }
    int RemoveUser() { return m_userCount > 0 ? --m_userCount : 0; }
    int GetUserCount() const { return m_userCount; }

    // What one leaf differs in.
    struct SPortKind
    {
        const char* producerName;
        const char* defaultInterfaceName;
        // Whether the interface name comes from the gateway of a board (the CAN kinds).
        bool namedByBoard;
    };

protected:
    explicit CPort(const SPortKind& kind);
    CPort(const CPort& other);

    // The leaf's commands, in the order they are described; owned by the leaf.
    virtual std::vector<CCommandRoot*> DescribedCommands() const = 0;

private:
    // Raises "Internal Error" when the port has no gateway.
    bool NeedGateway(CErrorInfo* pErrorInfo) const;

    const SPortKind& m_kind;
    std::string m_interfaceName;
    int m_userCount = 0;
};

// A port whose description lists two interface commands of one class.
template <class TCommand>
class CPortWithCommands : public CPort
{
protected:
    CPortWithCommands(const SPortKind& kind, DWORD firstId, DWORD secondId)
        : CPort(kind), m_first(firstId), m_second(secondId)
    {
    }
    CPortWithCommands(const CPortWithCommands& other)
        : CPort(other), m_first(other.m_first.GetCommandId()),
          m_second(other.m_second.GetCommandId())
    {
    }
    std::vector<CCommandRoot*> DescribedCommands() const override
    {
        return {const_cast<TCommand*>(&m_first), const_cast<TCommand*>(&m_second)};
    }

private:
    TCommand m_first;
    TCommand m_second;
};

#define ZUNA_DECLARE_PORT_LEAF(class_name, command_class)                       \
    class class_name : public CPortWithCommands<command_class>                  \
    {                                                                           \
        DECLARE_DYNCREATE(class_name)                                           \
                                                                                \
    public:                                                                     \
        class_name();                                                           \
                                                                                \
    protected:                                                                  \
        class_name(const class_name& other) = default;                          \
        CPort* NewCopy() const override { return new class_name(*this); }      \
    };

// RS-232 and USB ports describe their read command before their write command; the CAN ports
// the transmit and then the filtered receive.
ZUNA_DECLARE_PORT_LEAF(CPort_RS232, CCommand_I_RS232)
ZUNA_DECLARE_PORT_LEAF(CPort_USB, CCommand_I_USB)
ZUNA_DECLARE_PORT_LEAF(CPort_HID, CCommand_I_USB)
ZUNA_DECLARE_PORT_LEAF(CPort_IXXAT, CCommand_I_CAN)
ZUNA_DECLARE_PORT_LEAF(CPort_Vector, CCommand_I_CAN)
ZUNA_DECLARE_PORT_LEAF(CPort_NI, CCommand_I_CAN)
ZUNA_DECLARE_PORT_LEAF(CPort_Kvaser, CCommand_I_CAN)

#undef ZUNA_DECLARE_PORT_LEAF
