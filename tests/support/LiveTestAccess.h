#pragma once

// What tests, the fuzzer and the benchmark drive inside the live link and channel: a frame as if
// it had arrived, a planned reconnect, and the link behind a channel.

#include "board/LiveChannel.h"
#include "net/LiveLink.h"

struct LiveTestAccess {
    static void receiveFrame(LiveLink &link, const QString &frame) { link.receiveFrame(frame); }
    static void scheduleReconnect(LiveLink &link) { link.scheduleReconnect(); }
    static LiveLink &link(LiveChannel &channel) { return channel.m_link; }
    static void receiveFrame(LiveChannel &channel, const QString &frame) {
        channel.m_link.receiveFrame(frame);
    }
    /// A REGISTER is on its way (waiting for the session token).
    static bool isRegistering(const LiveChannel &channel) { return channel.m_registering > 0; }
};
