/*
 * Points ZUNAPCMD_REGISTRY_DIR at a fresh folder while the object lives, then restores the old
 * value and deletes the folder. AddLink and AddDevice create a pseudo-terminal, map a COM name to
 * its slave path and keep the owner in a map. The variable belongs to the whole process, so worlds
 * that overlap must end in reverse order of creation.
 */
#pragma once
// A private serial world for a test: the registry store in a temporary folder and COM names
// mapped to pseudo-terminals, each with a simulated device on its master side.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/SerialPort.h"
#include "sim/core/PtyDevice.h"
#include "sim/core/PtyLink.h"

class CSerialWorld
{
public:
    CSerialWorld()
    {
        // mkdtemp fills in the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/zuna-interface-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
        if (const char* previous = std::getenv("ZUNAPCMD_REGISTRY_DIR"))
            m_previous = previous;
        // Kept apart from the text so that a variable set to an empty string is not unset
        // afterwards.
        m_hadPrevious = std::getenv("ZUNAPCMD_REGISTRY_DIR") != nullptr;
        setenv("ZUNAPCMD_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    ~CSerialWorld()
    {
        // Devices and links go before the folder does.
        m_devices.clear();
        m_links.clear();
        if (m_hadPrevious)
            setenv("ZUNAPCMD_REGISTRY_DIR", m_previous.c_str(), 1);
        else
            unsetenv("ZUNAPCMD_REGISTRY_DIR");
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    CSerialWorld(const CSerialWorld&) = delete;
    CSerialWorld& operator=(const CSerialWorld&) = delete;

    // A port whose master side the test drives itself.
    zsim::PtyLink& AddLink(const std::string& portName)
    {
        auto pLink = std::make_unique<zsim::PtyLink>();
        EXPECT_TRUE(AddSerialPortMapping(portName, pLink->SlavePath()));
        // Taken before the move; it stays valid until the same name is added again, which destroys
        // this link.
        zsim::PtyLink& link = *pLink;
        m_links[portName] = std::move(pLink);
        return link;
    }

    // A port with a simulated device answering on it.
    zsim::PtyDevice& AddDevice(const std::string& portName,
                               std::shared_ptr<zsim::ByteResponder> responder)
    {
        auto pDevice = std::make_unique<zsim::PtyDevice>(std::move(responder));
        EXPECT_TRUE(AddSerialPortMapping(portName, pDevice->SlavePath()));
        // Starts answering only once the name is mapped.
        pDevice->Start();
        zsim::PtyDevice& device = *pDevice;
        m_devices[portName] = std::move(pDevice);
        return device;
    }

    std::string File(const std::string& name) const { return m_folder + "/" + name; }

    // A file that cannot be opened reads as an empty string.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
    std::map<std::string, std::unique_ptr<zsim::PtyLink>> m_links;
    std::map<std::string, std::unique_ptr<zsim::PtyDevice>> m_devices;
};
