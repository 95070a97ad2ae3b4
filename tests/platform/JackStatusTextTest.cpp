/*
 * Checks that jackStatusText turns a JACK status bit set into a comma-separated list of reasons,
 * the more specific ones before the overall failure, with unknown bits shown in hex and zero read
 * as no reason given.
 */
#include "platform/linux/JackStatusText.h"

#include <jack/types.h>

#include <gtest/gtest.h>

namespace {

TEST(JackStatusText, NamesEveryReasonMostTellingFirst) {
    const struct {
        unsigned status;
        const char* text;
    } cases[] = {
        {0, "no reason given"},
        {JackFailure | JackServerFailed, "cannot connect to the server, overall failure"},
        {JackFailure | JackServerError, "communication error with the server, overall failure"},
        {JackFailure | JackVersionError | JackServerError,
         "communication error with the server, client and server versions differ, overall "
         "failure"},
        {JackNameNotUnique | JackFailure, "client name taken, overall failure"},
        {JackShmFailure, "cannot reach the server's shared memory"},
        {JackFailure | 0x10000u, "overall failure, status 0x10000"},
    };
    // The status is streamed with each failure so a broken row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(Platform::jackStatusText(c.status), c.text) << c.status;
}

} // namespace
