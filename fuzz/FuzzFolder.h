#pragma once
// A folder of the fuzz target's own for the files it has to write: made in the temporary folder
// that TMPDIR names (else /tmp), so that runs side by side and other programs never share a
// file, and removed with what it holds when the target ends. A target that crashes leaves it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class CFuzzFolder
{
public:
    explicit CFuzzFolder(const char* name)
    {
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
        if (!mkdtemp(m_path.data()))
            __builtin_trap();
    }
    ~CFuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CFuzzFolder(const CFuzzFolder&) = delete;
    CFuzzFolder& operator=(const CFuzzFolder&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
