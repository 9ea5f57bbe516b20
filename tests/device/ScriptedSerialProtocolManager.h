#pragma once
// A protocol stack manager below the TARLO_RS232 and INFOTEAM SERIAL device gateways, for the
// tests of the translation alone: it records each protocol command (id, op-code, data block,
// keep-lock, time-out) and answers from a script of reply blocks, and keeps the protocol layer's
// lock state as the stacks do (kept after a successful exchange with keep-lock 1, freed by the
// release command). The road to a simulated device is tested end to end elsewhere.

#include <deque>
#include <map>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerManagerBase.h"

struct SProtocolReply
{
    BOOL success = TRUE;
    std::vector<BYTE> data;
    DWORD errorCode = 0; // of a failed command
};

struct SProtocolCall
{
    DWORD id = 0;
    BYTE opCode = 0;
    std::vector<BYTE> data;
    BYTE keepLock = 0;
    LONG timeout = -1;
    // INFOTEAM SERIAL only.
    DWORD packageSize = 0;
    WORD chunkSize = 0;
    BYTE lastChunkFlag = 0;
    BYTE packageType = 0;
};

class CScriptedSerialProtocolManager : public CProtocolStackManagerBase
{
public:
    // Where each command keeps its fields; -1: it has none.
    struct SLayout
    {
        int opCode;
        int data;
        int keepLock;
        int returnData; // -1: the command carries no answer
        bool infoteam;
    };

    enum EProtocol { SERIAL_V1, INFOTEAM_SERIAL };
    explicit CScriptedSerialProtocolManager(EProtocol protocol)
    {
        if (protocol == SERIAL_V1)
        {
            m_layouts = {{0x10001, {0, 2, 4, 2, false}}, {0x10002, {0, 2, -1, -1, false}}};
            m_releaseId = 0x10003;
        }
        else
        {
            m_layouts = {{0x20002, {5, 6, 7, 3, true}}, {0x20001, {-1, 4, -1, 2, true}}};
            m_releaseId = 0x20003;
        }
    }

    std::deque<SProtocolReply> replies;
    std::vector<SProtocolCall> calls;
    int releases = 0;
    bool protocolLockHeld = false;

    void Script(std::vector<BYTE> data) { replies.push_back({TRUE, std::move(data), 0}); }
    void ScriptFailure(DWORD code) { replies.push_back({FALSE, {}, code}); }

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE) override
    {
        if (!pCommand || !handle)
            return FALSE;
        if (pCommand->GetCommandId() == m_releaseId)
        {
            ++releases;
            protocolLockHeld = false;
            pCommand->SetStatus(TRUE, nullptr);
            return TRUE;
        }
        auto found = m_layouts.find(pCommand->GetCommandId());
        if (found == m_layouts.end())
            return FALSE;
        const SLayout& layout = found->second;
        SProtocolCall call;
        call.id = pCommand->GetCommandId();
        call.timeout = pCommand->GetTimeout();
        if (layout.opCode >= 0)
            pCommand->GetParameterData(layout.opCode, &call.opCode, 1);
        call.data.resize(pCommand->GetParameterLength(layout.data));
        if (!call.data.empty())
            pCommand->GetParameterData(layout.data, call.data.data(),
                                       static_cast<DWORD>(call.data.size()));
        if (layout.keepLock >= 0)
            pCommand->GetParameterData(layout.keepLock, &call.keepLock, 1);
        if (layout.infoteam)
        {
            pCommand->GetParameterData(0, &call.packageSize, 4);
            pCommand->GetParameterData(1, &call.chunkSize, 2);
            pCommand->GetParameterData(2, &call.lastChunkFlag, 1);
            if (layout.opCode >= 0)
                pCommand->GetParameterData(4, &call.packageType, 1);
        }
        calls.push_back(call);

        SProtocolReply reply;
        if (replies.empty())
        {
            reply.success = FALSE; // a device that does not answer
            reply.errorCode = 0x21000002;
        }
        else
        {
            reply = replies.front();
            replies.pop_front();
        }
        CErrorInfo error;
        if (reply.success)
        {
            if (layout.returnData >= 0)
                pCommand->SetReturnParameterData(layout.returnData,
                                                 reply.data.empty() ? nullptr : reply.data.data(),
                                                 static_cast<DWORD>(reply.data.size()));
            protocolLockHeld = call.keepLock != 0;
        }
        else
        {
            if (layout.returnData >= 0)
                pCommand->SetReturnParameterData(layout.returnData, nullptr, 0);
            error.SetErrorCode(reply.errorCode);
            protocolLockHeld = false;
        }
        pCommand->SetStatus(reply.success, &error);
        return reply.success;
    }

private:
    std::map<DWORD, SLayout> m_layouts;
    DWORD m_releaseId = 0;
};
