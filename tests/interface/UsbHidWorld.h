#pragma once
// A private USB and HID world for a test: the registry store in a temporary folder, and the
// driver libraries the test asks for: the simulated FTDI, HID and device-setup libraries on the
// driver path; none (a folder whose stand-ins lack every entry point, so that the production
// HID service beside the test programs is not reached either); or the production HID service
// over a sysfs tree and device folder in the world's folder, whose nodes are pseudo-terminals
// with the test's devices behind them. The simulated devices of the process are forgotten
// before and after.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/PtyHidNode.h"
#include "sim/core/World.h"
#include "sim/drivers/UsbDevices.h"

enum class EHidDrivers
{
    Simulated,
    Missing,
    Production,
};

// A HID device's report descriptor with the lengths of its reports (id byte included).
struct SHidNodeLayout
{
    std::vector<uint8_t> descriptor;
    size_t outputLength;
    size_t inputLength;
};

// The controllers' HID layout: vendor-defined reports without ids, 53 data bytes in and 17 out.
inline SHidNodeLayout Zuna2HidLayout()
{
    return {{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x35, 0x09, 0x01, 0x81, 0x02,
             0x95, 0x11, 0x09, 0x01, 0x91, 0x02, 0xC0},
            18,
            54};
}

class CUsbHidWorld
{
public:
    explicit CUsbHidWorld(EHidDrivers drivers = EHidDrivers::Simulated)
    {
        char pattern[] = "/tmp/zuna-usbhid-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
        for (const char* name : {"ZUNAPCMD_REGISTRY_DIR", "ZUNAPCMD_DRIVER_PATH", "ZUNAPCMD_HID_SYSFS_ROOT",
                                 "ZUNAPCMD_HID_DEVICE_DIR"})
            Remember(name);
        setenv("ZUNAPCMD_REGISTRY_DIR", m_folder.c_str(), 1);
        const std::string noDrivers = m_folder + "/no-drivers";
        std::filesystem::create_directories(noDrivers);
        if (drivers == EHidDrivers::Missing)
        {
            for (const char* name : {"libhid.so", "libsetupapi.so"})
                std::filesystem::create_symlink(ZUNASIM_DRIVER_DIR "/libftd2xx.so", noDrivers + "/" + name);
        }
        setenv("ZUNAPCMD_DRIVER_PATH", drivers == EHidDrivers::Simulated ? ZUNASIM_DRIVER_DIR : noDrivers.c_str(), 1);
        std::filesystem::create_directories(m_folder + "/sys/class/hidraw");
        std::filesystem::create_directories(m_folder + "/dev");
        setenv("ZUNAPCMD_HID_SYSFS_ROOT", (m_folder + "/sys").c_str(), 1);
        setenv("ZUNAPCMD_HID_DEVICE_DIR", (m_folder + "/dev").c_str(), 1);
        zsim::World::Get().Reset();
        zsim::UsbDevices::Get().Reset();
    }
    ~CUsbHidWorld()
    {
        m_nodes.clear();
        zsim::UsbDevices::Get().Reset();
        zsim::World::Get().Reset();
        for (const auto& [name, value] : m_previous)
        {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    CUsbHidWorld(const CUsbHidWorld&) = delete;
    CUsbHidWorld& operator=(const CUsbHidWorld&) = delete;

    std::shared_ptr<zsim::FtdiDevice> AddFtdi(const std::string& name, const std::string& serial,
                                              uint32_t locationId,
                                              std::shared_ptr<zsim::ByteResponder> responder,
                                              uint32_t deviceId = 0x04037A30)
    {
        auto link = zsim::World::Get().AddByteLink(name, "ftdi", std::move(responder), serial);
        return zsim::UsbDevices::Get().AddFtdi(link, locationId, deviceId);
    }

    std::shared_ptr<zsim::HidDevice> AddHid(const std::string& name, const std::string& path,
                                            std::shared_ptr<zsim::ByteResponder> responder)
    {
        auto link = zsim::World::Get().AddByteLink(name, "hid", std::move(responder));
        return zsim::UsbDevices::Get().AddHid(link, path);
    }

    static std::string HidPath(int instance, const char* vendor = "vid_c251")
    {
        return std::string("\\\\?\\hid#") + vendor + "&pid_2303#7&" + std::to_string(instance) +
               "&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    }

    // A hidraw device in the world's sysfs tree, as the kernel lists one; its node in the
    // device folder leads to a pseudo-terminal, whose other side is the device.
    zsim::PtyHidNode& AddHidNode(const std::string& nodeName, uint16_t vendorId, uint16_t productId,
                                 const std::string& serialNumber, const SHidNodeLayout& layout = Zuna2HidLayout())
    {
        auto node = std::make_unique<zsim::PtyHidNode>(layout.outputLength, layout.inputLength);
        const std::string folder = ClassFolder(nodeName);
        std::filesystem::create_directories(folder + "/device");
        std::ofstream(folder + "/dev") << node->Major() << ":" << node->Minor() << "\n";
        char id[64];
        std::snprintf(id, sizeof id, "HID_ID=0003:0000%04X:0000%04X\n", vendorId, productId);
        std::ofstream(folder + "/device/uevent")
            << "DRIVER=hid-generic\n" << id << "HID_NAME=tarlo systems ZUNA2\nHID_UNIQ=" << serialNumber << "\n";
        std::ofstream(folder + "/device/report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(layout.descriptor.data()),
                   static_cast<std::streamsize>(layout.descriptor.size()));
        std::filesystem::create_symlink(node->SlavePath(), m_folder + "/dev/" + nodeName);
        zsim::PtyHidNode& added = *node;
        m_nodes[nodeName] = std::move(node);
        return added;
    }

    // The device goes away: its node hangs up, and the tree forgets it.
    void UnplugHidNode(const std::string& nodeName)
    {
        const auto found = m_nodes.find(nodeName);
        if (found != m_nodes.end())
            found->second->Unplug();
        std::error_code ignored;
        std::filesystem::remove_all(ClassFolder(nodeName), ignored);
        std::filesystem::remove(m_folder + "/dev/" + nodeName, ignored);
    }

    const std::string& Folder() const { return m_folder; }

private:
    void Remember(const char* name)
    {
        const char* value = std::getenv(name);
        m_previous.push_back({name, {value != nullptr, value ? value : ""}});
    }

    std::string ClassFolder(const std::string& nodeName) const { return m_folder + "/sys/class/hidraw/" + nodeName; }

    std::string m_folder;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_previous;
    std::map<std::string, std::unique_ptr<zsim::PtyHidNode>> m_nodes;
};

// Takes whatever it is sent and never answers.
class CSilentResponder final : public zsim::ByteResponder
{
public:
    void OnBytes(const uint8_t*, size_t, zsim::ByteSink&) override {}
};
