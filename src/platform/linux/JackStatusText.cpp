/*
 * Spells out a JACK status mask: each bit found in the table adds its words, in table order and
 * joined by ", ", and any bits left over are added at the end as one hexadecimal number.
 */
#include "platform/linux/JackStatusText.h"

#include <jack/types.h>

#include <cstdio>

namespace Platform {

std::string jackStatusText(unsigned status) {
    // most telling first: the overall failure bit says least
    static constexpr struct {
        unsigned bit;
        const char* words;
    } kReasons[] = {
        {JackServerFailed, "cannot connect to the server"},
        {JackServerError, "communication error with the server"},
        {JackVersionError, "client and server versions differ"},
        {JackShmFailure, "cannot reach the server's shared memory"},
        {JackNameNotUnique, "client name taken"},
        {JackInvalidOption, "invalid or unsupported option"},
        {JackNoSuchClient, "no such client"},
        {JackLoadFailure, "cannot load the internal client"},
        {JackInitFailure, "cannot initialise the internal client"},
        {JackBackendError, "backend error"},
        {JackClientZombie, "client was zombified"},
        {JackServerStarted, "server started"},
        {JackFailure, "overall failure"},
    };
    std::string text;
    unsigned known = 0;
    // known gathers every bit of the table as the loop goes, so whatever lies outside it can be
    // shown afterwards.
    for (const auto& reason : kReasons) {
        known |= reason.bit;
        if (status & reason.bit)
            text += (text.empty() ? "" : ", ") + std::string(reason.words);
    }
    if (const unsigned unknown = status & ~known) {
        char number[32];
        std::snprintf(number, sizeof number, "status 0x%X", unknown);
        text += (text.empty() ? "" : ", ") + std::string(number);
    }
    // A zero status adds nothing and reads "no reason given".
    return text.empty() ? "no reason given" : text;
}

} // namespace Platform
