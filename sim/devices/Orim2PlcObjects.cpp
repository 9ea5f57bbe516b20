/*
 * Fills the controller's dictionary with its programmable side and hangs behaviour on the few
 * objects that need it. Plain registers and process values are table rows without handlers here,
 * while program control, the process images and the variables answer through handlers run on
 * object access. A host selects first and transfers second: the image selection is kept in
 * members, the variable's address stays in the dictionary and is looked up at each access. One
 * mutex guards images, image selection and variables, which the handlers share with the public
 * accessors.
 */
#include "sim/devices/Orim2PlcObjects.h"

#include <algorithm>

#include "sim/devices/DeviceObjectSupport.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/Orim2ProgramObject.h"

namespace zsim
{
namespace
{
constexpr uint8_t k_Stop = 0x00;
// Same number as k_NoProgram, so a stored erase reads back as the state it leaves with no
// translation; 0x00 works likewise for stopped.
constexpr uint8_t k_Erase = 0x03;
constexpr uint8_t k_ColdStart = 0x81;
// The warm start, 0x82, has no constant: the range checks from cold to hot start cover it.
constexpr uint8_t k_HotStart = 0x83;
constexpr uint8_t k_Running = 1;

constexpr uint16_t k_ImageIndex = 0x2F70;
constexpr uint8_t k_InputSelection = 0x01;
constexpr uint8_t k_OutputSelection = 0x02;
constexpr uint8_t k_ImageData = 0x03;
constexpr uint16_t k_VariableIndex = 0x2F71;
constexpr uint8_t k_VariableSelection = 0x01;
constexpr uint8_t k_VariableValue = 0x02;

// Values distinct enough that a test sees which object was read.
constexpr OdRow k_PlcObjects[] = {
    {0x1F51, 0x00, RO, 1, 1, "Program control entries"},
    {0x1F51, 0x01, RW, 1, k_Running, "Program control"},
    {0x2F51, 0x00, RW, 2, 0, "Boot-up behaviour"},
    {0x200B, 0x00, RO, 8, 0x0123456789ABCDEF, "Serial number"},
    {0x2071, 0x01, RO, 2, 0x0005, "Digital input functionalities state"},
    {0x2071, 0x02, RW, 2, 0, "Digital input functionalities mask"},
    {0x2071, 0x03, RW, 2, 0, "Digital input functionalities polarity"},
    {0x2071, 0x04, RW, 2, 0, "Digital input functionalities execution mask"},
    {0x2078, 0x01, RW, 2, 0, "Digital output functionalities state"},
    {0x2078, 0x02, RW, 2, 0, "Digital output functionalities mask"},
    {0x2078, 0x03, RW, 2, 0, "Digital output functionalities polarity"},
    {0x207D, 0x00, RW, 2, 0, "Analog input functionalities execution mask"},
    {0x207E, 0x00, RW, 2, 0, "Analog output"},
    {k_ImageIndex, k_InputSelection, RW, 4, 0, "Input image selection size"},
    {k_ImageIndex, k_OutputSelection, RW, 4, 0, "Output image selection size"},
    {k_VariableIndex, k_VariableSelection, RW, 8, 0, "Variable selection address"},
};

// The physical inputs and outputs: a configuration object per kind, one subindex each.
struct SChannels
{
    uint16_t index;
    uint8_t count;
    OdAccess access;
    uint64_t first;
    // Channel n starts at first + step * (n - 1): the analog inputs read 1111, 2222, 3333 and
    // 4444, so a mixed-up channel shows.
    uint64_t step;
    const char* name;
};
constexpr SChannels k_Channels[] = {
    {0x2070, 8, RW, k_NoFunctionality, 0, "Digital input configuration"},
    {0x2079, 8, RW, k_NoFunctionality, 0, "Digital output configuration"},
    {0x207B, 4, RW, k_NoFunctionality, 0, "Analog input configuration"},
    {0x207C, 4, RO, 1111, 1111, "Analog input"},
};

// The process values by type: input object, output object, element width.
struct SProcessType
{
    uint16_t input;
    uint16_t output;
    uint8_t width;
};
constexpr SProcessType k_ProcessTypes[] = {
    {0xA000, 0xA480, 1}, {0xA040, 0xA4C0, 1}, {0xA0C0, 0xA540, 2}, {0xA100, 0xA580, 2},
    {0xA1C0, 0xA640, 4}, {0xA200, 0xA680, 4}, {0xA400, 0xA880, 8}, {0xA440, 0xA8C0, 8},
};
constexpr uint8_t k_ProcessElements = 8;

bool IsProgramCommand(uint8_t command)
{
    // 0x80 and 0x84 fall just outside the start range and are refused.
    return command == k_Stop || command == k_Erase ||
           (command >= k_ColdStart && command <= k_HotStart);
}
} // namespace

// The controller is still being constructed when this runs (m_plc is one of its members), so its
// reference may only be stored here; StartSilence is first called from a handler. The handlers
// capture this, which is why the object must stay at one address and cannot be copied.
Orim2PlcObjects::Orim2PlcObjects(ObjectDictionary& objects, Orim2Controller& controller)
    : m_objects(objects), m_controller(controller), m_inputImage(k_ImageSize, 0),
      m_outputImage(k_ImageSize, 0)
{
    // The rows come first, since the later steps attach handlers to objects that are defined here,
    // such as 0x1F51:01 and the selections.
    AddObjects();
    AddProgramControl();
    AddImages();
    AddVariables();
    AddProgramObject(m_objects);
}

void Orim2PlcObjects::AddObjects()
{
    for (const OdRow& o : k_PlcObjects)
        m_objects.Add(o.index, o.subIndex, o.access, o.width, o.value, o.name);
    for (const SChannels& c : k_Channels)
        for (uint8_t n = 1; n <= c.count; ++n)
            m_objects.Add(c.index, n, c.access, 2, c.first + c.step * (n - 1u), c.name);
    for (const SProcessType& type : k_ProcessTypes)
    {
        for (const uint16_t index : {type.input, type.output})
        {
            m_objects.Add(index, 0, RO, 1, k_ProcessElements, "Process value elements");
            for (uint8_t element = 1; element <= k_ProcessElements; ++element)
                m_objects.Add(index, element, index == type.input ? RW : RO, type.width, 0,
                              index == type.input ? "Process input" : "Process output");
        }
    }
}

void Orim2PlcObjects::AddProgramControl()
{
    ObjectDictionary& od = m_objects;
    // The stored value is the last command; what a read answers is the state it left.
    od.OnRead(k_ProgramControlIndex, k_ProgramControlSubIndex,
              [](const OdEntry&, std::vector<uint8_t>& value)
              {
                  // Only the starts need translating: a stored 0x82 answers 1, while 0 and 3
                  // already are states.
                  if (!value.empty() && value[0] >= k_ColdStart && value[0] <= k_HotStart)
                      value[0] = k_Running;
                  return 0u;
              });
    od.OnWrite(k_ProgramControlIndex, k_ProgramControlSubIndex,
               [this, &od](const OdEntry&, const std::vector<uint8_t>& value)
               {
                   // An empty write becomes 0xFF, which is no command, and so is refused as out of
                   // range.
                   const uint8_t command = value.empty() ? 0xFF : value[0];
                   if (!IsProgramCommand(command))
                       return SdoAbort::kValueRange;
                   const auto state = od.GetUnsigned(k_ProgramControlIndex,
                                                     k_ProgramControlSubIndex);
                   // Only the starts need a program; stop and erase are accepted without one. The
                   // stored value is still the previous command here, and 3 means that it was an
                   // erase.
                   if (command >= k_ColdStart && state == k_NoProgram)
                       return SdoAbort::kDeviceState;
                   // Reached by accepted commands only. Zero skips the call, so a silence already
                   // running is left as it is; -1 is passed on and silences all further requests.
                   if (const int silence = programControlSilence.load(); silence != 0)
                       m_controller.StartSilence(silence);
                   return 0u;
               });
}

void Orim2PlcObjects::AddImages()
{
    ObjectDictionary& od = m_objects;
    od.AddDomain(k_ImageIndex, k_ImageData, RW, {}, k_ImageSize, "Process image data");
    for (const uint8_t subIndex : {k_InputSelection, k_OutputSelection})
    {
        // Both selections share one state, so the later write wins. subIndex is captured by value
        // because the handler outlives the loop.
        od.OnWrite(k_ImageIndex, subIndex,
                   [this, subIndex](const OdEntry&, const std::vector<uint8_t>& value)
                   {
                       std::lock_guard<std::mutex> lock(m_mutex);
                       m_selection =
                           subIndex == k_InputSelection ? Selection::Input : Selection::Output;
                       m_selectedSize = static_cast<uint32_t>(UnsignedValue(value));
                       return 0u;
                   });
    }
    od.OnWrite(k_ImageIndex, k_ImageData,
               [this](const OdEntry&, const std::vector<uint8_t>& value)
               {
                   std::lock_guard<std::mutex> lock(m_mutex);
                   // Also refuses a write before any selection, as the state starts at None.
                   if (m_selection != Selection::Input)
                       return SdoAbort::kDeviceState;
                   // The selected size plays no part here. A value shorter than the image leaves
                   // the bytes after it as they were; a longer one would run past the buffer, so
                   // it must stay within the k_ImageSize given to AddDomain.
                   std::copy(value.begin(), value.end(), m_inputImage.begin());
                   return 0u;
               });
    od.OnRead(k_ImageIndex, k_ImageData,
              [this](const OdEntry&, std::vector<uint8_t>& value)
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  if (m_selection != Selection::Output)
                      return SdoAbort::kDeviceState;
                  // A selection of 10 answers 10 bytes, one of 300 the whole 224, and one of 0 an
                  // empty value. The selection survives the read, so reading again answers the
                  // current image afresh.
                  const size_t size = std::min<size_t>(m_selectedSize, m_outputImage.size());
                  value.assign(m_outputImage.begin(),
                               m_outputImage.begin() + static_cast<std::ptrdiff_t>(size));
                  return 0u;
              });
}

void Orim2PlcObjects::AddVariables()
{
    ObjectDictionary& od = m_objects;
    od.AddDomain(k_VariableIndex, k_VariableValue, RW, {}, 1 << 16, "Variable value");
    // Any address can be selected; an unknown one is only refused when the value is accessed. If
    // the selection cannot be read, address 0 is looked up.
    const auto selected = [&od]()
    { return od.GetUnsigned(k_VariableIndex, k_VariableSelection).value_or(0); };
    od.OnRead(k_VariableIndex, k_VariableValue,
              [this, selected](const OdEntry&, std::vector<uint8_t>& value)
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  const auto it = m_variables.find(selected());
                  if (it == m_variables.end())
                      return SdoAbort::kNoObject;
                  value = it->second;
                  return 0u;
              });
    // An expedited write without size carries four bytes: a variable of fewer takes its own.
    od.OnLength(k_VariableIndex, k_VariableValue,
                [this, selected]
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    const auto it = m_variables.find(selected());
                    // This handler returns a length and no abort code, so an unknown address
                    // reports 0.
                    return it == m_variables.end() ? size_t{0} : it->second.size();
                });
    od.OnWrite(k_VariableIndex, k_VariableValue,
               [this, selected](const OdEntry&, const std::vector<uint8_t>& value)
               {
                   std::lock_guard<std::mutex> lock(m_mutex);
                   const auto it = m_variables.find(selected());
                   if (it == m_variables.end())
                       return SdoAbort::kNoObject;
                   // Shorter values are refused as well as longer ones, so a variable keeps the
                   // length AddVariable gave it.
                   if (value.size() != it->second.size())
                       return SdoAbort::kLengthMismatch;
                   it->second = value;
                   return 0u;
               });
}

void Orim2PlcObjects::AddVariable(uint64_t selectionAddress, std::vector<uint8_t> value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adding an address again replaces both the value and the length that writes must match.
    m_variables[selectionAddress] = std::move(value);
}

// Values are little-endian: D2 04 00 00 is 0x04D2 = 1234 and 2C 01 is 0x012C = 300. Their sizes
// make Counter writable with four bytes only and Speed with two.
void Orim2PlcObjects::AddExampleProjectVariables()
{
    // At their selection addresses in the project's variable description.
    AddVariable(0x0000000100002010, {0xD2, 0x04, 0x00, 0x00}); // Counter: 1234
    AddVariable(0x0000000100002014, {0x2C, 0x01});             // Speed: 300
}

std::optional<std::vector<uint8_t>> Orim2PlcObjects::Variable(uint64_t selectionAddress) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_variables.find(selectionAddress);
    if (it == m_variables.end())
        return std::nullopt;
    // A copy taken under the lock, so a later write does not change what the caller holds.
    return it->second;
}

std::vector<uint8_t> Orim2PlcObjects::InputImage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inputImage;
}

void Orim2PlcObjects::SetOutputImage(std::vector<uint8_t> image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Pads a short image with zeros and cuts a long one, keeping the size at 224 whatever the
    // caller passes.
    image.resize(k_ImageSize, 0);
    m_outputImage = std::move(image);
}
} // namespace zsim
