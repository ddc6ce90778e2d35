// Ten consecutive two-channel recordings with sound played straight through at 1x, each next
// one built ahead while the one before plays, through a sound device with a 40 ms buffer.
//   trip_gap_ms          the largest time between two shown pictures at a boundary, minus one
//                        frame interval (0: not a frame late)
//   trip_dropped_frames  pictures of the recordings that were never shown
// usage: kx_bench_trip RECORDING... (30 pictures a second, in playing order; kx480-tool gen
// makes them)

#include "playback/CPlaybackGraph.h"
#include "PacedAudioSink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kx;

namespace {

// Records when each picture was shown and which moment of which recording it was.
class TimedSink final : public VideoSink {
public:
    struct Shown {
        double wall;
        double time;
    };
    VideoSize Size() const override { return {640, 360}; }
    void Present(const VideoPicture& picture) override {
        std::lock_guard lock(mutex_);
        shown_.push_back({test::WallSeconds(), picture.time});
    }
    std::vector<Shown> Take() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    std::mutex mutex_;
    std::vector<Shown> shown_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kx_bench_trip RECORDING...\n");
        return 1;
    }
    const std::vector<std::string> paths(argv + 1, argv + argc);
    TimedSink front, rear;
    test::PacedAudioSink sound(0.04, std::chrono::milliseconds(10));
    CPlaybackGraph player(CPlaybackGraph::RegistryMark::Skip);
    player.AttachWindows(&front, &rear);
    player.AttachSound(&sound);
    std::atomic<int> advances{0};
    player.SetAdvanceHandler([&] { ++advances; });

    if (!player.OpenRecording(paths[0], 0, -1)) {
        std::fprintf(stderr, "cannot open %s\n", paths[0].c_str());
        return 1;
    }
    std::vector<std::uint64_t> frames;  // pictures per channel of each recording
    // The recordings are made at 30 pictures a second.
    const auto countFrames = [&] { frames.push_back((player.GetDurationMs() * 30 + 500) / 1000); };
    countFrames();
    double frameInterval = 1.0 / 30;
    player.Run();
    for (std::size_t i = 1; i < paths.size(); ++i) {
        // Built ahead a few seconds before the end, as the viewer does.
        while (player.GetDurationMs() > player.GetPositionMs() + 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!player.PrepareNext(paths[i], 0, -1)) {
            std::fprintf(stderr, "cannot build %s ahead\n", paths[i].c_str());
            return 1;
        }
        const int before = advances.load();
        while (advances.load() == before) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        countFrames();
    }
    player.MediaGraph()->WaitForCompletion(10000);
    player.CloseRecording();

    double worstGap = 0;
    std::uint64_t expected = 0;
    for (std::uint64_t n : frames) expected += n;
    std::uint64_t dropped = 0;
    for (TimedSink* sink : {&front, &rear}) {
        const auto shown = sink->Take();
        // Boundaries: a picture whose time is before the one shown before it.
        for (std::size_t i = 1; i < shown.size(); ++i)
            if (shown[i].time + 1e-6 < shown[i - 1].time)
                worstGap = std::max(worstGap, shown[i].wall - shown[i - 1].wall - frameInterval);
        dropped += expected > shown.size() ? expected - shown.size() : 0;
        // Pictures per recording, for the details.
        std::string counts;
        std::size_t runStart = 0;
        std::size_t runs = 0;
        for (std::size_t i = 1; i <= shown.size(); ++i)
            if (i == shown.size() || shown[i].time + 1e-6 < shown[i - 1].time) {
                for (std::size_t k = runStart + 1; k < i; ++k)
                    if (shown[k].time - shown[k - 1].time > 1.5 * frameInterval)
                        std::fprintf(stderr, "trip: recording %zu skips from %.3f s to %.3f s\n", runs, shown[k - 1].time,
                                     shown[k].time);
                ++runs;
                char run[64];
                std::snprintf(run, sizeof run, " %zu(%.2f..%.2f)", i - runStart, shown[runStart].time, shown[i - 1].time);
                counts += run;
                runStart = i;
            }
        std::fprintf(stderr, "trip: pictures per recording:%s\n", counts.c_str());
        std::fprintf(stderr, "trip: %zu pictures shown of %llu on a screen\n", shown.size(),
                     static_cast<unsigned long long>(expected));
    }
    std::printf("trip_gap_ms %.1f\n", std::max(0.0, worstGap * 1000));
    std::printf("trip_dropped_frames %llu\n", static_cast<unsigned long long>(dropped));
    return 0;
}
