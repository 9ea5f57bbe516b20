#pragma once
// A private USB and HID world for a test: the registry store in a temporary folder, the
// simulated FTDI, HID and device-setup libraries on the driver path (or an empty folder in their
// place), and the simulated devices of the process forgotten before and after.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/World.h"
#include "sim/drivers/UsbDevices.h"

class CUsbHidWorld
{
public:
    explicit CUsbHidWorld(bool withDrivers = true)
    {
        char pattern[] = "/tmp/zuna-usbhid-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
        Remember("ZUNAPCMD_REGISTRY_DIR");
        Remember("ZUNAPCMD_DRIVER_PATH");
        setenv("ZUNAPCMD_REGISTRY_DIR", m_folder.c_str(), 1);
        const std::string empty = m_folder + "/no-drivers";
        std::filesystem::create_directories(empty);
        setenv("ZUNAPCMD_DRIVER_PATH", withDrivers ? ZUNASIM_DRIVER_DIR : empty.c_str(), 1);
        zsim::World::Get().Reset();
        zsim::UsbDevices::Get().Reset();
    }
    ~CUsbHidWorld()
    {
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

    const std::string& Folder() const { return m_folder; }

private:
    void Remember(const char* name)
    {
        const char* value = std::getenv(name);
        m_previous.push_back({name, {value != nullptr, value ? value : ""}});
    }

    std::string m_folder;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_previous;
};

// Takes whatever it is sent and never answers.
class CSilentResponder final : public zsim::ByteResponder
{
public:
    void OnBytes(const uint8_t*, size_t, zsim::ByteSink&) override {}
};
