#pragma once
// The communication model behind the communication facade: it owns the protocol stack manager
// and decides at initialisation which stacks, interfaces and gateway combinations the library
// offers.

#include <functional>

#include "model/ProtocolStackCommunicationModel.h"

class CCommunicationModelComm : public CProtocolStackCommunicationModel
{
public:
    CCommunicationModelComm();
    ~CCommunicationModelComm() override;

    // Makes a new manager with the registrations below and, when at least one of them holds,
    // the dialog manager. The manager makes a stack object by name the first time a
    // registration names it, so afterwards it holds only "TARLO SERIAL V2" (on "USB" and
    // "RS232") and "CANopen" (on the CAN interfaces, and as gateway stack through "ZUNA2 P").
    BOOL Init();

    // Whether an open by these names could find its interface and port, answered without a
    // model: only the interface kind the name belongs to is set up, alone, and nothing is
    // opened. FALSE with the error the open would give (a stack or interface in no
    // registration: "Bad Interface Name"); TRUE says only that the open may go on.
    static BOOL CheckOpenNames(const std::string& protocolStackName, const std::string& interfaceName,
                               const std::string& portName, CErrorInfo* pErrorInfo);
};

// For tests: called on the thread that ends a communication model, as its end begins (before its
// stacks, their interfaces and device watches go), so that a test can hold the end there and see
// what other threads can do meanwhile. An empty function removes it.
using CommunicationModelEndHook = std::function<void()>;
void SetCommunicationModelEndHook(CommunicationModelEndHook hook);
