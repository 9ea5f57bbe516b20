#pragma once
// A simulated ZUNA (or ZUNA2) drive on the first serial protocol, "TARLO_RS232", as the device
// side of the line: bytes from the PC go in, the bytes the drive sends come out. It
// acknowledges the op-code and the rest of each frame with 'O' (or 'F' for a bad CRC), answers
// with op-code 0x00 once the PC has accepted it with 'O', and sends the rest after that.
// Written from what the line carries, apart from the library's own framing code.
//
// Services: object read and write (0x10, 0x11), segmented transfers (0x12 to 0x15), CAN frame
// request (0x21), the send-only services NMT (0x0E), CAN frame (0x20) and LSS frame (0x30), and
// the first generation's word-based object services (0x0A to 0x0D).

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "sim/devices/SerialObjectAccess.h"

namespace zsim
{
// CRC-16/XMODEM over the frame's 16-bit words: the header word OpCode * 256 + Len-1 and the data
// words little-endian, each fed from its top bit.
inline uint16_t SerialV1Crc(const std::vector<uint8_t>& frameWithoutCrc)
{
    uint16_t crc = 0;
    auto feedByte = [&crc](uint8_t byte) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    };
    for (size_t i = 0; i + 1 < frameWithoutCrc.size(); i += 2)
    {
        const uint8_t high = i == 0 ? frameWithoutCrc[0] : frameWithoutCrc[i + 1];
        const uint8_t low = i == 0 ? frameWithoutCrc[1] : frameWithoutCrc[i];
        feedByte(high);
        feedByte(low);
    }
    return crc;
}

class SerialV1ZunaNode
{
public:
    // The first generation's 16-bit error codes.
    static constexpr uint16_t k_IllegalCommand = 0xFFBF;

    explicit SerialV1ZunaNode(SerialObjectAccess* pObjects) : m_pObjects(pObjects) {}

    // Fault knobs, each used up one event at a time.
    int refuseOpCodes = 0;      // answer the next op-codes with 'F'
    int corruptAnswerCrcs = 0;  // send the next answers with a wrong CRC
    int dropAnswers = 0;        // accept the next requests and never answer
    // Services the node does not have: answered as an illegal command (0xFFBF).
    std::set<uint8_t> refusedServices;
    // A write segment (0x15) takes at most this many of the bytes it carries.
    size_t segmentWriteCapacity = 63;
    // The next write segments are answered as if the node took 4 bytes more than it was sent.
    int overclaimedWriteSegments = 0;
    // The next read segments (0x14) and OD next segments (0x0B, 0x0D) move no byte yet say that
    // more follow.
    int emptySegments = 0;

    // Asked before a request that gets an answer is served: true, it gets none (a node that
    // boots). Told after every request, with the reply block (empty for the send-only ones).
    std::function<bool(uint8_t opCode)> isSilent;
    std::function<void(const std::vector<uint8_t>& request, uint8_t opCode,
                       const std::vector<uint8_t>& reply)>
        onServed;

    // What the PC sent, frame by frame: op-code then the data words (for tests).
    struct Request
    {
        uint8_t opCode;
        std::vector<uint8_t> data;
    };
    std::vector<Request> requests;
    // What the PC answered to the node's answers ('O' or 'F').
    std::vector<uint8_t> answerAcks;

    std::vector<uint8_t> Feed(const uint8_t* pData, size_t size)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < size; ++i)
            OnByte(pData[i], &out);
        return out;
    }

private:
    enum class State { OpCode, LenMinus1, Rest, AnswerOpCodeAck, AnswerFrameAck };

    void OnByte(uint8_t byte, std::vector<uint8_t>* pOut)
    {
        switch (m_state)
        {
        case State::OpCode:
            if (refuseOpCodes > 0)
            {
                --refuseOpCodes;
                pOut->push_back('F');
                return;
            }
            m_frame.assign(1, byte);
            pOut->push_back('O');
            m_state = State::LenMinus1;
            break;
        case State::LenMinus1:
            m_frame.push_back(byte);
            m_remaining = 2 * (static_cast<size_t>(byte) + 1) + 2;
            // A request without data carries Len-1 = 0 and no data words.
            m_state = State::Rest;
            break;
        case State::Rest:
            m_frame.push_back(byte);
            if (--m_remaining == 0 || (m_frame.size() == 4 && m_frame[1] == 0 && EmptyRequestEnds()))
                OnFrame(pOut);
            break;
        case State::AnswerOpCodeAck:
            if (byte == 'O')
            {
                pOut->insert(pOut->end(), m_answer.begin() + 1, m_answer.end());
                m_state = State::AnswerFrameAck;
            }
            else
                m_state = State::OpCode;
            break;
        case State::AnswerFrameAck:
            m_state = State::OpCode;
            if (byte == 'O' || byte == 'F')
            {
                answerAcks.push_back(byte);
                break;
            }
            // The PC's last acknowledge never came: a port reset on its side discards what it
            // had written and the line had not yet carried. No op-code is 'O' or 'F', so this
            // byte opens the next request.
            OnByte(byte, pOut);
            break;
        }
    }

    // A frame with Len-1 = 0 is either one data word or none: the CRC tells which.
    bool EmptyRequestEnds() const
    {
        const std::vector<uint8_t> header(m_frame.begin(), m_frame.begin() + 2);
        const uint16_t crc = static_cast<uint16_t>(m_frame[2] | (m_frame[3] << 8));
        return SerialV1Crc(header) == crc;
    }

    void OnFrame(std::vector<uint8_t>* pOut)
    {
        m_state = State::OpCode;
        const size_t crcAt = m_frame.size() - 2;
        const std::vector<uint8_t> body(m_frame.begin(), m_frame.begin() + crcAt);
        const uint16_t crc = static_cast<uint16_t>(m_frame[crcAt] | (m_frame[crcAt + 1] << 8));
        if (SerialV1Crc(body) != crc)
        {
            pOut->push_back('F');
            return;
        }
        pOut->push_back('O');
        const uint8_t opCode = m_frame[0];
        std::vector<uint8_t> data(body.begin() + 2, body.end());
        requests.push_back({opCode, data});
        std::vector<uint8_t> reply;
        const bool answered = Serve(opCode, data, &reply);
        if (onServed)
            onServed(data, opCode, reply);
        if (!answered)
            return; // a send-only service
        if (dropAnswers > 0)
        {
            --dropAnswers;
            return;
        }
        if (reply.size() % 2)
            reply.push_back(0);
        if (reply.empty())
            reply.assign(2, 0);
        m_answer.assign(1, 0x00);
        m_answer.push_back(static_cast<uint8_t>(reply.size() / 2 - 1));
        m_answer.insert(m_answer.end(), reply.begin(), reply.end());
        uint16_t answerCrc = SerialV1Crc(m_answer);
        if (corruptAnswerCrcs > 0)
        {
            --corruptAnswerCrcs;
            answerCrc ^= 0x0101;
        }
        m_answer.push_back(static_cast<uint8_t>(answerCrc));
        m_answer.push_back(static_cast<uint8_t>(answerCrc >> 8));
        pOut->push_back(m_answer[0]);
        m_state = State::AnswerOpCodeAck;
    }

    static uint16_t U16(const std::vector<uint8_t>& d, size_t at)
    {
        return at + 1 < d.size() ? static_cast<uint16_t>(d[at] | (d[at + 1] << 8)) : 0;
    }
    static uint32_t U32(const std::vector<uint8_t>& d, size_t at)
    {
        return static_cast<uint32_t>(U16(d, at)) | (static_cast<uint32_t>(U16(d, at + 2)) << 16);
    }
    static void Put16(std::vector<uint8_t>* p, uint16_t v)
    {
        p->push_back(static_cast<uint8_t>(v));
        p->push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>* p, uint32_t v)
    {
        Put16(p, static_cast<uint16_t>(v));
        Put16(p, static_cast<uint16_t>(v >> 16));
    }
    // The first generation reports the low half of the drive's 0x0F00xxxx codes.
    static uint16_t FirstGenerationCode(uint32_t abort)
    {
        switch (abort)
        {
        case 0: return 0;
        case k_AbortObjectDoesNotExist: return 0xFFF5;
        case k_AbortSubIndexDoesNotExist: return 0xFFB7;
        case k_AbortReadOnly: return 0xFFF6;
        case k_AbortLengthMismatch: return 0xFFEF;
        default: return 0xFFE7;
        }
    }

    // FALSE for the services that get no answer.
    bool Serve(uint8_t opCode, const std::vector<uint8_t>& d, std::vector<uint8_t>* pReply)
    {
        if (d.size() < MinimumRequest(opCode))
        {
            Put32(pReply, 0x0F00FFBDu); // "Length Error"
            return true;
        }
        if (opCode == 0x0E || opCode == 0x20 || opCode == 0x30)
            return false;
        if (isSilent && isSilent(opCode))
        {
            ++dropAnswers;
            return true;
        }
        if (refusedServices.count(opCode))
        {
            RefuseService(opCode, pReply);
            return true;
        }
        switch (opCode)
        {
        case 0x10: // ReadObject: index, subIndex, nodeId
        {
            std::vector<uint8_t> value;
            const uint32_t abort = m_pObjects->Read(d.size() > 3 ? d[3] : 0, U16(d, 0), d.size() > 2 ? d[2] : 0, &value);
            Put32(pReply, abort);
            value.resize(4);
            pReply->insert(pReply->end(), value.begin(), value.end());
            return true;
        }
        case 0x11: // WriteObject: index, subIndex, nodeId, 4 value bytes
        {
            std::vector<uint8_t> value(d.begin() + std::min<size_t>(4, d.size()), d.begin() + std::min<size_t>(8, d.size()));
            std::vector<uint8_t> current;
            uint32_t abort = m_pObjects->Read(d.size() > 3 ? d[3] : 0, U16(d, 0), d[2], &current);
            if (abort == 0)
            {
                value.resize(std::min(current.size(), value.size()));
                abort = m_pObjects->Write(d[3], U16(d, 0), d[2], value);
            }
            Put32(pReply, abort);
            return true;
        }
        case 0x12: // InitiateSegmentedRead
        {
            m_segmentNode = d.size() > 3 ? d[3] : 0;
            m_segmentIndex = U16(d, 0);
            m_segmentSub = d.size() > 2 ? d[2] : 0;
            m_segmentData.clear();
            m_segmentPos = 0;
            Put32(pReply, m_pObjects->Read(m_segmentNode, m_segmentIndex, m_segmentSub, &m_segmentData));
            return true;
        }
        case 0x13: // InitiateSegmentedWrite: ..., objectLength
        {
            m_segmentNode = d.size() > 3 ? d[3] : 0;
            m_segmentIndex = U16(d, 0);
            m_segmentSub = d.size() > 2 ? d[2] : 0;
            m_segmentData.clear();
            std::vector<uint8_t> current;
            Put32(pReply, m_pObjects->Read(m_segmentNode, m_segmentIndex, m_segmentSub, &current));
            return true;
        }
        case 0x14: // SegmentRead: control byte (toggle in bit 6), 0
        {
            const uint8_t toggle = d.empty() ? 0 : (d[0] & 0x40);
            if (TakeEmptySegment())
            {
                Put32(pReply, 0);
                pReply->push_back(static_cast<uint8_t>(toggle | 0x80));
                return true;
            }
            const size_t count = std::min<size_t>(63, m_segmentData.size() - m_segmentPos);
            const bool more = m_segmentPos + count < m_segmentData.size();
            Put32(pReply, 0);
            pReply->push_back(static_cast<uint8_t>(count | toggle | (more ? 0x80 : 0)));
            pReply->insert(pReply->end(), m_segmentData.begin() + m_segmentPos, m_segmentData.begin() + m_segmentPos + count);
            m_segmentPos += count;
            return true;
        }
        case 0x15: // SegmentWrite: control byte, data
        {
            const uint8_t control = d.empty() ? 0 : d[0];
            const size_t offered = std::min<size_t>(control & 0x3F, d.size() - 1);
            const size_t count = std::min(offered, segmentWriteCapacity);
            m_segmentData.insert(m_segmentData.end(), d.begin() + 1, d.begin() + 1 + count);
            uint32_t abort = 0;
            // The last segment is the one sent without the more bit and taken whole.
            if (!(control & 0x80) && count == offered)
                abort = m_pObjects->Write(m_segmentNode, m_segmentIndex, m_segmentSub, m_segmentData);
            size_t answered = count;
            if (overclaimedWriteSegments > 0)
            {
                --overclaimedWriteSegments;
                answered = std::min<size_t>(count + 4, 0x3F);
            }
            Put32(pReply, abort);
            pReply->push_back(count == (control & 0x3F) && answered == count
                                  ? control
                                  : static_cast<uint8_t>((control & 0xC0) | answered));
            pReply->push_back(0);
            return true;
        }
        case 0x21: // RequestCANFrame: cobId, length
        {
            Put32(pReply, 0);
            const uint16_t length = std::min<uint16_t>(8, U16(d, 2));
            for (uint16_t i = 0; i < length; ++i)
                pReply->push_back(static_cast<uint8_t>(0xC0 + i));
            return true;
        }
        case 0x0A: // ReadODObject: nodeId, index, subIndex (words)
        {
            m_segmentData.clear();
            m_segmentPos = 0;
            const uint16_t code = FirstGenerationCode(m_pObjects->Read(static_cast<uint8_t>(U16(d, 0)), U16(d, 2), static_cast<uint8_t>(U16(d, 4)), &m_segmentData));
            if (code)
                m_segmentData.clear();
            FirstGenerationReadSegment(code, pReply);
            return true;
        }
        case 0x0B: // ReadODObjectNextSegment
            if (TakeEmptySegment())
            {
                Put16(pReply, 0);
                Put16(pReply, 1);
                Put16(pReply, 0);
                return true;
            }
            FirstGenerationReadSegment(0, pReply);
            return true;
        case 0x0C: // WriteODObject: nodeId, index, subIndex, total words, segment words, data
        {
            m_segmentNode = static_cast<uint8_t>(U16(d, 0));
            m_segmentIndex = U16(d, 2);
            m_segmentSub = static_cast<uint8_t>(U16(d, 4));
            m_totalWords = U16(d, 6);
            m_segmentData.clear();
            FirstGenerationWriteSegment(d, 8, pReply);
            return true;
        }
        case 0x0D: // WriteODObjectNextSegment: segment words, data
            if (TakeEmptySegment())
            {
                Put16(pReply, 0);
                Put16(pReply, 1);
                Put16(pReply, 0);
                return true;
            }
            FirstGenerationWriteSegment(d, 0, pReply);
            return true;
        default:
            Put32(pReply, 0x0F000000u | k_IllegalCommand);
            return true;
        }
    }

    bool TakeEmptySegment()
    {
        if (emptySegments <= 0)
            return false;
        --emptySegments;
        return true;
    }

    // An illegal command in the reply of the service's own size: the first generation's word
    // reply, or the 32-bit code in a block as long as the service's answer.
    static void RefuseService(uint8_t opCode, std::vector<uint8_t>* pReply)
    {
        if (opCode >= 0x0A && opCode <= 0x0D)
        {
            Put16(pReply, k_IllegalCommand);
            Put16(pReply, 0);
            Put16(pReply, 0);
            return;
        }
        Put32(pReply, 0x0F000000u | k_IllegalCommand);
        const size_t size = opCode == 0x10 ? 8 : opCode == 0x14 ? 5 : opCode == 0x15 ? 6 : 4;
        pReply->resize(size, 0);
    }

    static size_t MinimumRequest(uint8_t opCode)
    {
        switch (opCode)
        {
        case 0x10: case 0x12: case 0x21: return 4;
        case 0x11: case 0x13: return 8;
        case 0x14: case 0x15: case 0x0B: case 0x0D: return 2;
        case 0x0A: return 6;
        case 0x0C: return 10;
        default: return 0;
        }
    }

    void FirstGenerationReadSegment(uint16_t code, std::vector<uint8_t>* pReply)
    {
        const size_t left = m_segmentData.size() - std::min(m_segmentPos, m_segmentData.size());
        const size_t count = std::min<size_t>(54, left);
        const bool more = count < left;
        Put16(pReply, code);
        Put16(pReply, more ? 1 : 0);
        Put16(pReply, static_cast<uint16_t>((count + 1) / 2));
        pReply->insert(pReply->end(), m_segmentData.begin() + m_segmentPos, m_segmentData.begin() + m_segmentPos + count);
        if (count % 2)
            pReply->push_back(0);
        m_segmentPos += count;
    }

    void FirstGenerationWriteSegment(const std::vector<uint8_t>& d, size_t at, std::vector<uint8_t>* pReply)
    {
        const uint16_t words = U16(d, at);
        const size_t available = d.size() > at + 2 ? d.size() - at - 2 : 0;
        const size_t count = std::min<size_t>(2 * words, available);
        m_segmentData.insert(m_segmentData.end(), d.begin() + at + 2, d.begin() + at + 2 + count);
        const bool more = m_segmentData.size() < 2u * m_totalWords;
        uint16_t code = 0;
        if (!more)
        {
            std::vector<uint8_t> current;
            code = FirstGenerationCode(m_pObjects->Read(m_segmentNode, m_segmentIndex, m_segmentSub, &current));
            if (code == 0)
            {
                // The pad byte of an odd-sized object is not part of it.
                m_segmentData.resize(std::min(m_segmentData.size(), current.size()));
                code = FirstGenerationCode(m_pObjects->Write(m_segmentNode, m_segmentIndex, m_segmentSub, m_segmentData));
            }
        }
        Put16(pReply, code);
        Put16(pReply, more ? 1 : 0);
        Put16(pReply, static_cast<uint16_t>(count / 2));
    }

    SerialObjectAccess* m_pObjects;
    State m_state = State::OpCode;
    std::vector<uint8_t> m_frame;
    size_t m_remaining = 0;
    std::vector<uint8_t> m_answer;

    uint8_t m_segmentNode = 0;
    uint16_t m_segmentIndex = 0;
    uint8_t m_segmentSub = 0;
    std::vector<uint8_t> m_segmentData;
    size_t m_segmentPos = 0;
    uint16_t m_totalWords = 0;
};
} // namespace zsim
