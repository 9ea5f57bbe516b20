#pragma once
// The program object of the simulated ORIM2 controller: 0x1F50:01 keeps every byte of a
// program download as it arrives. A download is taken only while the controller holds no
// program (0x1F51:01 reads 3, after an erase); afterwards the program is present and stopped
// (0x1F51:01 reads 0). Segments and aborts of the transfer are in the dictionary's journal,
// noted by the transport.

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
constexpr uint16_t k_ProgramDataIndex = 0x1F50;
constexpr uint8_t k_ProgramDataSubIndex = 0x01;
// Program control: the command last written, read as the state it left; 3 while no program
// is held.
constexpr uint16_t k_ProgramControlIndex = 0x1F51;
constexpr uint8_t k_ProgramControlSubIndex = 0x01;
constexpr uint8_t k_NoProgram = 3;

void AddProgramObject(ObjectDictionary& objects);
} // namespace zsim
