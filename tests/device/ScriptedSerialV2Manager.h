#pragma once
// A protocol stack manager below the serial V2 gateways for the tests of the translation alone:
// it records each exchange command (op-code, request block, keep-lock) and answers from a
// script of reply blocks, and it keeps the protocol layer's lock state as the serial V2 stack
// does (kept after a successful exchange with keep-lock 1, freed by the release command).
// With a simulated node behind it, it checks the translation against the node's answers
// without the line; the whole road over a pseudo-terminal is tested end to end elsewhere.

#include <deque>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"
#include "sim/devices/SerialV2Nodes.h"

#include "LittleEndianBytes.h"

struct SScriptedReply
{
    BOOL success = TRUE;
    std::vector<BYTE> data;
    DWORD errorCode = 0; // of a failed exchange
};

struct SRecordedExchange
{
    BYTE opCode = 0;
    std::vector<BYTE> request;
    BYTE keepLock = 0;
    // The "Data" return parameter the exchange command carried in (the preset).
    std::vector<BYTE> preset;
};

inline std::vector<BYTE> Reply(DWORD deviceErrorCode, std::vector<BYTE> rest = {})
{
    std::vector<BYTE> bytes;
    AppendU32(bytes, deviceErrorCode);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

class CScriptedSerialV2Manager : public CProtocolStackManagerBase
{
public:
    std::deque<SScriptedReply> replies;
    std::vector<SRecordedExchange> exchanges;
    int releases = 0;
    bool protocolLockHeld = false;
    // When set, the replies come from this simulated node instead of the script.
    zsim::SerialV2Handler* pNode = nullptr;

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE) override
    {
        if (!pCommand || !handle)
            return FALSE;
        if (pCommand->GetCommandId() == 0x30002)
        {
            ++releases;
            protocolLockHeld = false;
            pCommand->SetStatus(TRUE, nullptr);
            return TRUE;
        }
        SRecordedExchange exchange;
        pCommand->GetParameterData(0, &exchange.opCode, 1);
        exchange.request.resize(pCommand->GetParameterLength(2));
        if (!exchange.request.empty())
            pCommand->GetParameterData(2, exchange.request.data(),
                                       static_cast<DWORD>(exchange.request.size()));
        pCommand->GetParameterData(4, &exchange.keepLock, 1);
        exchange.preset.resize(pCommand->GetReturnParameterLength(2));
        if (!exchange.preset.empty())
            pCommand->GetReturnParameterData(2, exchange.preset.data(),
                                             static_cast<DWORD>(exchange.preset.size()));
        exchanges.push_back(exchange);

        SScriptedReply reply;
        if (pNode)
        {
            std::optional<std::vector<uint8_t>> answer = pNode->Answer(exchange.opCode, exchange.request);
            reply.success = answer.has_value();
            if (answer)
                reply.data = *answer;
            else
                reply.errorCode = k_Error_SerialV2_FailedReadingData;
        }
        else if (replies.empty())
        {
            reply.success = FALSE; // a device that does not answer
            reply.errorCode = k_Error_SerialV2_FailedReadingData;
        }
        else
        {
            reply = replies.front();
            replies.pop_front();
        }
        CErrorInfo error;
        if (reply.success)
        {
            pCommand->SetReturnParameterData(2, reply.data.empty() ? nullptr : reply.data.data(),
                                             static_cast<DWORD>(reply.data.size()));
            protocolLockHeld = exchange.keepLock != 0;
        }
        else
        {
            pCommand->SetReturnParameterData(2, nullptr, 0);
            error.SetErrorCode(reply.errorCode);
            protocolLockHeld = false;
        }
        pCommand->SetStatus(reply.success, &error);
        return reply.success;
    }

    // Settings calls of the devices, as "stack/interface/baud/timeout".
    std::vector<std::string> defaultPortSettings;
    std::vector<std::string> initialisedStacks;
    BOOL initResult = TRUE;

    BOOL InitDefaultPortSettings(const std::string& stack, const std::string& interfaceName,
                                 DWORD baudrate, DWORD timeout, CErrorInfo*) override
    {
        defaultPortSettings.push_back(stack + "/" + interfaceName + "/" +
                                      std::to_string(baudrate) + "/" + std::to_string(timeout));
        return TRUE;
    }
    BOOL InitProtocolStack(const std::string& stack, const std::string& interfaceName,
                           CErrorInfo*) override
    {
        initialisedStacks.push_back(stack + "/" + interfaceName);
        return initResult;
    }
    BOOL InitProtocolStack(const std::string& stack, CErrorInfo*) override
    {
        initialisedStacks.push_back(stack);
        return initResult;
    }
    BOOL GetInterfaceNameSelection(const std::string&, CStringArray* pNames,
                                   CErrorInfo*) override
    {
        *pNames = {"RS232", "USB"};
        return TRUE;
    }
    BOOL GetProtocolStackNameSelection(CStringArray* pNames, CErrorInfo*) override
    {
        *pNames = {"TARLO SERIAL V2"};
        return TRUE;
    }

    std::vector<HANDLE> closedStacks;
    BOOL CloseProtocolStack(HANDLE handle, CErrorInfo*) override
    {
        closedStacks.push_back(handle);
        return TRUE;
    }
    BOOL GetInterfaceName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        if (!handle || !pName)
            return FALSE;
        *pName = "RS232";
        return TRUE;
    }
    BOOL GetPortName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        if (!handle || !pName)
            return FALSE;
        *pName = "COM1";
        return TRUE;
    }

    BOOL GetProtocolStackName(HANDLE handle, std::string* pName, CErrorInfo*) override
    {
        if (!handle || !pName)
            return FALSE;
        *pName = "TARLO SERIAL V2";
        return TRUE;
    }
    BOOL IsProtocolStackName(const std::string& name) override
    {
        return name == "TARLO SERIAL V2" ? TRUE : FALSE;
    }
};
