#pragma once
// The motion side of the simulated ZUNA2 drive: the objects of the operation modes, homing, the
// profile moves and windows, interpolated position (IPM), master encoder and step/direction, the
// analog setpoints, the digital and analog inputs and outputs, position compare and marker; and
// the statusword bits of motion (10 target reached, 12 homing attained, 13 homing error).
//
// A new set-point (controlword bit 4 rising in profile position mode, 1) clears bit 10, a homing
// start (the same edge in homing mode, 6) clears bits 10, 12 and 13; the bits of the outcome then
// show at the lag-th statusword read after it, as a drive that takes its time to move. A halt
// (bit 8 rising) ends a move the same way. The drive (Zuna2Drive) hands it every controlword and
// asks it for the bits at every statusword read.
//
// Written from what a drive must do, apart from the library.

#include <cstdint>
#include <map>
#include <mutex>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
class Zuna2DriveMotion
{
public:
    explicit Zuna2DriveMotion(ObjectDictionary& objects);
    Zuna2DriveMotion(const Zuna2DriveMotion&) = delete;
    Zuna2DriveMotion& operator=(const Zuna2DriveMotion&) = delete;

    // ---- From the drive
    // Adds the objects to the drive's dictionary, once the drive has its controlword.
    void AddObjects();
    void OnControlword(uint16_t controlword);
    // The motion bits of the statusword being read; counts the read towards a pending outcome.
    uint16_t NextStatusBits();

    // ---- Knobs
    // The outcome of a set-point or homing shows at this many-th statusword read after it
    // (0: at once). 2 after construction.
    void SetMotionLag(int statuswordReads);
    // The bits (of 0x3000) that a homing ends with: 0x1000 attained (after construction), 0x2000
    // failed. Target reached (0x0400) comes with either.
    void SetHomingOutcome(uint16_t bits);
    // The controlword reads back with bit 12 set whatever was written.
    void HoldControlwordBit12(bool hold);
    // The configuration objects 0x2070 (digital inputs), 0x2079 (digital outputs) and 0x207B
    // (analog inputs) refuse a functionality number above this one (0x06090031); all are taken
    // after construction.
    void SetHighestFunctionality(uint16_t configurationIndex, uint16_t highest);
    // The IPM buffer's capacity in records (0x60C4:01); 32 after construction.
    void SetIpmBufferSize(uint32_t records);

private:
    uint32_t OnIpmRecord();
    void OnIpmClear(uint8_t value);

    ObjectDictionary& m_objects;
    std::mutex m_mutex;
    uint16_t m_lastControlword = 0;
    // Target reached: the drive stands still after construction.
    uint16_t m_statusBits = 0x0400;
    uint16_t m_pendingBits = 0;
    int m_readsUntilPending = -1;
    int m_lag = 2;
    uint16_t m_homingOutcome = 0x1000;
    bool m_holdBit12 = false;
    std::map<uint16_t, uint16_t> m_highestFunctionality;
    uint32_t m_ipmCapacity = 32;
    uint32_t m_ipmRecords = 0;
    bool m_ipmEnabled = true;
};
} // namespace zsim
