#pragma once
// A gateway skips its own lock while the calling thread holds the handle record that covers it,
// which keeps every other thread out only if every way into the gateway holds that record. A
// check made with a world's devices and destroyed after them fails the test in which a thread
// came into a covered gateway without its record, or a second record was named on one.

#include <gtest/gtest.h>

#include "core/Gateway.h"

class CCoveredGatewayCheck
{
public:
    CCoveredGatewayCheck()
        : m_uncoveredBefore(CGateway::UncoveredEntryCount()),
          m_refusedBefore(CGateway::RefusedCoverCount())
    {
    }
    ~CCoveredGatewayCheck()
    {
        EXPECT_EQ(CGateway::UncoveredEntryCount(), m_uncoveredBefore)
            << "a way into a covered gateway skipped its handle record";
        EXPECT_EQ(CGateway::RefusedCoverCount(), m_refusedBefore)
            << "a gateway was reached through two handle records";
    }
    CCoveredGatewayCheck(const CCoveredGatewayCheck&) = delete;
    CCoveredGatewayCheck& operator=(const CCoveredGatewayCheck&) = delete;

private:
    const unsigned long m_uncoveredBefore;
    const unsigned long m_refusedBefore;
};
