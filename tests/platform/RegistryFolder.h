#pragma once
// Points the registry store at a fresh temporary folder for the life of the object, so that
// tests neither see nor touch the user's own store.

#include <cstdlib>
#include <filesystem>
#include <string>

class CTemporaryRegistryFolder
{
public:
    CTemporaryRegistryFolder()
    {
        char pattern[] = "/tmp/zuna-registry-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
        if (const char* previous = std::getenv("ZUNAPCMD_REGISTRY_DIR"))
        {
            m_hadPrevious = true;
            m_previous = previous;
        }
        setenv("ZUNAPCMD_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    ~CTemporaryRegistryFolder()
    {
        if (m_hadPrevious)
            setenv("ZUNAPCMD_REGISTRY_DIR", m_previous.c_str(), 1);
        else
            unsetenv("ZUNAPCMD_REGISTRY_DIR");
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    CTemporaryRegistryFolder(const CTemporaryRegistryFolder&) = delete;
    CTemporaryRegistryFolder& operator=(const CTemporaryRegistryFolder&) = delete;

    const std::string& Path() const { return m_folder; }
    std::string StoreFile() const { return m_folder + "/registry"; }

private:
    std::string m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};
