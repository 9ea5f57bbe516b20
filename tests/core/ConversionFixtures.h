#pragma once
// Shared by the conversion tests: a recorder of the message boxes shown, a fixed time zone, and
// a fixture that runs a test under the C locale and again under one with a decimal comma.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/MessageService.h"

// Texts that both conversion helpers show.
inline const char* const NOT_HEX = "Value is not a hexadecimal number!";
inline const char* const NOT_DEC = "Value is not a decimal number!";
inline const char* const TOO_LARGE = "Value is too large!";

struct ShownMessage
{
    std::string text;
    std::string caption;
    UINT type;
};

class MessageCapture
{
public:
    MessageCapture()
    {
        m_previous = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT type) {
            m_shown.push_back({text, caption, type});
            return IDOK;
        });
    }
    ~MessageCapture() { SetMessageBoxHandler(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<ShownMessage>& Shown() const { return m_shown; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& m : m_shown)
            texts.push_back(m.text);
        return texts;
    }
    void Clear() { m_shown.clear(); }

private:
    MessageBoxHandler m_previous;
    std::vector<ShownMessage> m_shown;
};

// Central European time with its daylight saving rule, spelled out so that no time zone
// database is needed.
class FixedTimeZone
{
public:
    FixedTimeZone()
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    ~FixedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// Runs each test under the C locale and under de_DE.UTF-8, whose numbers have a decimal comma.
class LocaleTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const std::string name = GetParam();
        if (name == "C")
            return;
        if (!std::setlocale(LC_ALL, name.c_str()))
            GTEST_SKIP() << "locale " << name << " is not installed (scripts/setup.sh generates it)";
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%.1f", 1.5);
        ASSERT_STREQ(buffer, "1,5") << "the locale should write a decimal comma";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

inline std::string LocaleName(const testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return name;
}

#define INSTANTIATE_LOCALES(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Locales, Fixture, testing::Values("C", "de_DE.UTF-8"), LocaleName)
