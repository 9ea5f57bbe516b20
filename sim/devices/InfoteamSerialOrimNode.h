#pragma once
// A simulated ORIM programmable controller ("ZUNA P") on "INFOTEAM SERIAL", as the device side
// of the line: bytes from the PC go in, the controller's bytes come out. A request frame (11-byte
// header, payload) is acknowledged with 0xF0, or 0x0F for a damaged one; the answer frame (8-byte
// header, payload) is sent again while the PC answers 0x0F. Written from what the line carries,
// apart from the library's own framing code.
//
// Payloads: a package of type 0xF1 carries an op-code and a request block and is answered with
// type 0xF1, the 32-bit error code and the reply fields; the controller services Login, Logout
// and SetState are plain packages answered with their first byte and a status byte.
//
// The controller carries object requests to the nodes on its CAN networks: a request whose port
// number and node id are routed goes to that node's dictionary, every other one to the
// controller's own objects.

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sim/devices/ObjectDictionary.h"
#include "sim/devices/SerialObjectAccess.h"

namespace zsim
{
// CRC-16/XMODEM, bitwise.
inline uint16_t InfoteamCrc(const uint8_t* pData, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<uint16_t>(pData[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

class InfoteamSerialOrimNode
{
public:
    static constexpr uint8_t k_Accept = 0xF0;
    static constexpr uint8_t k_Repeat = 0x0F;
    static constexpr uint32_t k_IllegalCommand = 0x0F00FFBF;
    // A "ReadObject" of a value longer than the answer's 4 bytes.
    static constexpr uint32_t k_SegmentedTransferRequired = 0x0F00FFC2;
    // Service status bytes.
    static constexpr uint8_t k_StatusNotLoggedIn = 0x03;

    explicit InfoteamSerialOrimNode(SerialObjectAccess* pObjects) : m_pObjects(pObjects) {}

    // A node behind the controller, on the CAN network of the port.
    void Route(uint8_t port, uint8_t node, ObjectDictionary* pObjects)
    {
        m_routes[{port, node}] = pObjects;
    }

    // Fault knobs, each used up one event at a time.
    int repeatRequests = 0;     // ask for the next requests again with 0x0F
    int corruptAnswers = 0;     // send the next answers with a wrong CRC
    int truncateAnswers = 0;    // send the next answers one byte short
    int dropAnswers = 0;        // acknowledge the next requests and never answer
    int highChecksumAnswers = 0; // send the next answers with a right CRC in a field whose
                                 // high half is not 0
    size_t padAnswersTo = 0;    // >0: every answer payload is filled up to this size with zeros

    // Controller state, for tests.
    bool loggedIn = false;
    uint16_t maxReceiveSize = 0;
    uint8_t runState = 0;
    // Each request payload as received.
    std::vector<std::vector<uint8_t>> requests;
    // What the PC answered to the controller's answers.
    std::vector<uint8_t> answerAcks;

    std::vector<uint8_t> Feed(const uint8_t* pData, size_t size)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < size; ++i)
            OnByte(pData[i], &out);
        return out;
    }

private:
    void OnByte(uint8_t byte, std::vector<uint8_t>* pOut)
    {
        if (m_awaitingAck)
        {
            if (byte == k_Repeat || byte == k_Accept)
            {
                answerAcks.push_back(byte);
                if (byte == k_Repeat)
                    SendAnswer(pOut);
                else
                    m_awaitingAck = false;
                return;
            }
            // The PC's acknowledge never came (a port reset on its side discards what the line
            // had not yet carried): this byte opens the next request. A request whose first
            // byte is 0x0F or 0xF0 cannot be told from an acknowledge here.
            m_awaitingAck = false;
        }
        m_frame.push_back(byte);
        if (m_frame.size() < 11)
            return;
        const size_t chunkSize = static_cast<size_t>(m_frame[4] | (m_frame[5] << 8));
        if (chunkSize > 132)
        {
            // No such chunk: whatever follows is not trusted either.
            m_frame.clear();
            pOut->push_back(k_Repeat);
            return;
        }
        if (m_frame.size() < 11 + chunkSize)
            return;
        OnFrame(chunkSize, pOut);
        m_frame.clear();
    }

    void OnFrame(size_t chunkSize, std::vector<uint8_t>* pOut)
    {
        const uint32_t crcField = static_cast<uint32_t>(m_frame[7]) | (m_frame[8] << 8) |
                                  (m_frame[9] << 16) | (static_cast<uint32_t>(m_frame[10]) << 24);
        const std::vector<uint8_t> payload(m_frame.begin() + 11, m_frame.begin() + 11 + chunkSize);
        if (crcField != InfoteamCrc(payload.data(), payload.size()) || repeatRequests > 0)
        {
            if (repeatRequests > 0)
                --repeatRequests;
            pOut->push_back(k_Repeat);
            return;
        }
        pOut->push_back(k_Accept);
        requests.push_back(payload);
        std::vector<uint8_t> reply = Serve(payload);
        if (dropAnswers > 0)
        {
            --dropAnswers;
            return;
        }
        if (padAnswersTo > reply.size())
            reply.resize(padAnswersTo, 0);
        m_answer = reply;
        SendAnswer(pOut);
    }

    void SendAnswer(std::vector<uint8_t>* pOut)
    {
        const uint32_t length = static_cast<uint32_t>(m_answer.size());
        uint16_t crc = m_answer.empty() ? 0 : InfoteamCrc(m_answer.data(), m_answer.size());
        if (corruptAnswers > 0)
        {
            --corruptAnswers;
            crc ^= 0x5555;
        }
        uint32_t crcField = crc;
        if (highChecksumAnswers > 0)
        {
            --highChecksumAnswers;
            crcField |= 0x00010000;
        }
        std::vector<uint8_t> frame;
        Put32(&frame, length);
        Put32(&frame, crcField);
        frame.insert(frame.end(), m_answer.begin(), m_answer.end());
        if (truncateAnswers > 0)
        {
            --truncateAnswers;
            frame.pop_back();
        }
        pOut->insert(pOut->end(), frame.begin(), frame.end());
        m_awaitingAck = true;
    }

    static uint16_t U16(const std::vector<uint8_t>& d, size_t at)
    {
        return at + 1 < d.size() ? static_cast<uint16_t>(d[at] | (d[at + 1] << 8)) : 0;
    }
    static uint32_t U32(const std::vector<uint8_t>& d, size_t at)
    {
        return static_cast<uint32_t>(U16(d, at)) | (static_cast<uint32_t>(U16(d, at + 2)) << 16);
    }
    static void Put32(std::vector<uint8_t>* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> Serve(const std::vector<uint8_t>& payload)
    {
        if (payload.size() >= 2 && payload[0] == 0xF1)
        {
            std::vector<uint8_t> reply{0xF1};
            ServeOperation(payload[1], std::vector<uint8_t>(payload.begin() + 2, payload.end()), &reply);
            return reply;
        }
        return ServeService(payload);
    }

    std::vector<uint8_t> ServeService(const std::vector<uint8_t>& p)
    {
        const uint8_t first = p.empty() ? 0 : p[0];
        uint8_t status = 0x01; // unknown service
        if (p.size() >= 5 && p[0] == 0x01 && p[1] == 0x01 && p[2] == 0x02)
        {
            loggedIn = true;
            maxReceiveSize = U16(p, 3);
            status = 0;
        }
        else if (p.size() >= 3 && p[0] == 0x01 && p[1] == 0x01 && p[2] == 0x00)
        {
            loggedIn = false;
            status = 0;
        }
        else if (p.size() >= 4 && p[0] == 0x01 && p[1] == 0x07 && p[2] == 0x01)
        {
            status = loggedIn ? 0 : k_StatusNotLoggedIn;
            if (loggedIn)
                runState = p[3];
        }
        return {first, status};
    }

    ObjectDictionary* Routed(uint8_t port, uint8_t node) const
    {
        auto it = m_routes.find({port, node});
        return it == m_routes.end() ? nullptr : it->second;
    }
    uint32_t ReadObject(uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                        std::vector<uint8_t>* pValue)
    {
        if (ObjectDictionary* pRouted = Routed(port, node))
            return pRouted->Read(index, subIndex, *pValue);
        return m_pObjects->Read(node, index, subIndex, pValue);
    }
    // exactLength false: the 4 bytes of an expedited write, of which an object takes its width.
    uint32_t WriteObject(uint8_t port, uint8_t node, uint16_t index, uint8_t subIndex,
                         const std::vector<uint8_t>& value, bool exactLength)
    {
        if (ObjectDictionary* pRouted = Routed(port, node))
            return pRouted->Write(index, subIndex, value, exactLength);
        if (!exactLength)
        {
            std::vector<uint8_t> current;
            if (const uint32_t abort = m_pObjects->Read(node, index, subIndex, &current))
                return abort;
            std::vector<uint8_t> fitted(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(
                                                                        std::min(current.size(), value.size())));
            return m_pObjects->Write(node, index, subIndex, fitted);
        }
        return m_pObjects->Write(node, index, subIndex, value);
    }

    // Requests begin with the port number; object services address node, index, subIndex.
    void ServeOperation(uint8_t opCode, const std::vector<uint8_t>& d, std::vector<uint8_t>* pReply)
    {
        auto port = [&d]() -> uint8_t { return d.empty() ? 0 : d[0]; };
        auto node = [&d]() -> uint8_t { return d.size() > 4 ? d[4] : 0; };
        auto sub = [&d]() -> uint8_t { return d.size() > 3 ? d[3] : 0; };
        switch (opCode)
        {
        case 0x0E: case 0x20: case 0x30:
            Put32(pReply, d.empty() ? k_IllegalCommand : 0);
            break;
        case 0x10: // ReadObject: port, index, subIndex, nodeId
        {
            std::vector<uint8_t> value;
            uint32_t abort = d.size() < 5 ? k_IllegalCommand : ReadObject(port(), node(), U16(d, 1), sub(), &value);
            if (abort == 0 && value.size() > 4)
                abort = k_SegmentedTransferRequired;
            Put32(pReply, abort);
            value.resize(4);
            pReply->insert(pReply->end(), value.begin(), value.end());
            break;
        }
        case 0x11: // WriteObject: port, index, subIndex, nodeId, value
        {
            uint32_t abort = k_IllegalCommand;
            if (d.size() >= 9)
                abort = WriteObject(port(), node(), U16(d, 1), sub(),
                                    std::vector<uint8_t>(d.begin() + 5, d.begin() + 9), false);
            Put32(pReply, abort);
            break;
        }
        case 0x12: // InitiateSegmentedRead
        {
            m_segment.clear();
            m_segmentPos = 0;
            const uint32_t abort = d.size() < 5 ? k_IllegalCommand : ReadObject(port(), node(), U16(d, 1), sub(), &m_segment);
            Put32(pReply, abort);
            Put32(pReply, abort ? 0 : static_cast<uint32_t>(m_segment.size()));
            break;
        }
        case 0x13: // InitiateSegmentedWrite
        {
            m_segment.clear();
            m_segmentPort = port();
            m_segmentNode = node();
            m_segmentIndex = U16(d, 1);
            m_segmentSub = sub();
            std::vector<uint8_t> current;
            Put32(pReply, d.size() < 9 ? k_IllegalCommand : ReadObject(m_segmentPort, m_segmentNode, m_segmentIndex, m_segmentSub, &current));
            break;
        }
        case 0x14: // SegmentRead: port; bit 7 of the answered control byte marks the last one
        {
            const size_t count = std::min<size_t>(127, m_segment.size() - m_segmentPos);
            const bool last = m_segmentPos + count >= m_segment.size();
            Put32(pReply, 0);
            pReply->push_back(static_cast<uint8_t>(count | (last ? 0x80 : 0)));
            pReply->insert(pReply->end(), m_segment.begin() + m_segmentPos, m_segment.begin() + m_segmentPos + count);
            m_segmentPos += count;
            break;
        }
        case 0x15: // SegmentWrite: port, control byte, data
        {
            const uint8_t control = d.size() > 1 ? d[1] : 0;
            const size_t count = std::min<size_t>(control & 0x7F, d.size() > 2 ? d.size() - 2 : 0);
            if (count)
                m_segment.insert(m_segment.end(), d.begin() + 2, d.begin() + 2 + count);
            uint32_t abort = 0;
            if (control & 0x80)
                abort = WriteObject(m_segmentPort, m_segmentNode, m_segmentIndex, m_segmentSub, m_segment, true);
            Put32(pReply, abort);
            break;
        }
        case 0x21: // RequestCANFrame: port, cobId, length, padding
        case 0x31: // ReadLSSFrame: port, timeout
            Put32(pReply, 0);
            for (uint8_t i = 0; i < 8; ++i)
                pReply->push_back(static_cast<uint8_t>(0xA0 + i));
            break;
        default:
            Put32(pReply, k_IllegalCommand);
            break;
        }
    }

    SerialObjectAccess* m_pObjects;
    std::map<std::pair<uint8_t, uint8_t>, ObjectDictionary*> m_routes;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_answer;
    bool m_awaitingAck = false;

    std::vector<uint8_t> m_segment;
    size_t m_segmentPos = 0;
    uint8_t m_segmentPort = 0;
    uint8_t m_segmentNode = 0;
    uint16_t m_segmentIndex = 0;
    uint8_t m_segmentSub = 0;
};
} // namespace zsim
