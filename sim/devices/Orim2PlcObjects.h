#pragma once
// The objects that make the simulated ORIM2 controller programmable: its inputs and outputs
// (configuration and functionality words as on the drives, analog inputs and output), the
// boot-up behaviour 0x2F51:00, program control 0x1F51:01, the process values of CiA 405's
// network-variable layout (0xA000 to 0xA8C0, eight elements each), the process images behind
// 0x2F70, the program variables behind 0x2F71, the base sector version and the serial number.
//
// Program control takes the commands 0x00 (stop), 0x03 (erase), 0x81, 0x82 and 0x83 (cold,
// warm and hot start); reading 0x1F51:01 answers the program state: 1 running after a start, 0
// stopped, 3 no program after an erase, or whatever a test stored there. A start without a
// program is refused. After each command the controller leaves the next programControlSilence
// object requests unanswered, as while its runtime restarts.
//
// An image moves through a selection: 0x2F70:01 := n selects the input image, which the next
// write of 0x2F70:03 fills from its start; 0x2F70:02 := n selects the output image, whose first n
// bytes (at most the image's) the next read of 0x2F70:03 answers. A variable is selected by
// writing its 64-bit selection address to 0x2F71:01; 0x2F71:02 is then its value, read whole and
// written only at its own length. The dictionary's journal records every selection and access.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/devices/ObjectDictionary.h"

namespace zsim
{
class Orim2Controller;

class Orim2PlcObjects
{
public:
    static constexpr size_t k_ImageSize = 224;

    Orim2PlcObjects(ObjectDictionary& objects, Orim2Controller& controller);
    Orim2PlcObjects(const Orim2PlcObjects&) = delete;
    Orim2PlcObjects& operator=(const Orim2PlcObjects&) = delete;

    // Object requests left unanswered after a program-control command.
    std::atomic<int> programControlSilence{0};

    // A variable of the program, by its selection address.
    void AddVariable(uint64_t selectionAddress, std::vector<uint8_t> value);
    // The variables Counter (1234) and Speed (300) of the example project
    // examples/data/plc-project, whose variable table a host reads.
    void AddExampleProjectVariables();
    std::optional<std::vector<uint8_t>> Variable(uint64_t selectionAddress) const;

    std::vector<uint8_t> InputImage() const;
    void SetOutputImage(std::vector<uint8_t> image);

private:
    enum class Selection
    {
        None,
        Input,
        Output
    };

    void AddObjects();
    void AddProgramControl();
    void AddImages();
    void AddVariables();

    ObjectDictionary& m_objects;
    Orim2Controller& m_controller;
    mutable std::mutex m_mutex;
    std::map<uint64_t, std::vector<uint8_t>> m_variables;
    std::vector<uint8_t> m_inputImage;
    std::vector<uint8_t> m_outputImage;
    Selection m_selection = Selection::None;
    uint32_t m_selectedSize = 0;
};
} // namespace zsim
