/*
 * Drains telemetry packets from the graph one at a time into a TelemetryLoad. It stops at the end,
 * on a cancel request, or after too many failed pulls in a row, and can pause between pulls.
 */
#include "playback/TelemetryPull.h"

#include "core/DebugLog.h"

#include <array>
#include <thread>

namespace kx {

TelemetryPullResult PullTelemetry(CPlaybackGraph& graph, TelemetryLoad& load, const std::atomic<bool>* cancel,
                                  std::chrono::milliseconds pause) {
    TelemetryPullResult result;
    std::array<std::uint8_t, kTelemetryPacketBytes> buffer;
    int failures = 0;
    while (!(cancel && cancel->load())) {
        // Cleared on each pull so that bytes from a longer earlier packet do not trail a shorter
        // one.
        buffer.fill(0);
        // Reset to the buffer's capacity before every pull, because the call overwrites it.
        std::uint32_t length = kTelemetryPacketBytes;
        std::uint32_t time = 0;
        const HResult hr = graph.NextTextPacket(buffer.data(), length, time);
        if (hr == kNoMoreTextPackets) {
            result.reachedEnd = true;
            break;
        }
        if (hr == kTextPacketDelivered) {
            // Only failures in a row count: a delivered packet resets the tally, so the loop quits
            // at failure kTelemetryPullRetries + 1.
            failures = 0;
            HandleTelemetryPacket(load, buffer.data(), length, time);
            ++result.packets;
        } else if (++failures > kTelemetryPullRetries) {
            DebugLog("telemetry: gave up after %d failed pulls (0x%08X)", kTelemetryPullRetries, hr);
            break;
        }
        // The pause also follows failed pulls, spacing out the retries.
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return result;
}

}  // namespace kx
