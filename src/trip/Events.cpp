#include "trip/Events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace kx::trip {

std::string_view EventKindName(EventKind kind) {
    switch (kind) {
        case EventKind::Harsh: return "harsh";
        case EventKind::Impact: return "impact";
        case EventKind::EventFile: return "event_file";
    }
    return "";
}

namespace {

std::int32_t Median(std::vector<std::int32_t> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::int32_t Axis(const CGSensorData& s, int axis) { return axis == 0 ? s.x : axis == 1 ? s.y : s.z; }

// The usual spacing of the samples (100 ms for the camera), so a run of n samples lasts n
// spacings however the samples are stamped.
std::uint32_t SampleSpacing(const std::vector<CGSensorData>& samples) {
    std::vector<std::int32_t> steps;
    for (std::size_t i = 1; i < samples.size() && steps.size() < 64; ++i)
        if (samples[i].time > samples[i - 1].time) steps.push_back(static_cast<std::int32_t>(samples[i].time - samples[i - 1].time));
    const std::int32_t step = Median(std::move(steps));
    return step > 0 ? static_cast<std::uint32_t>(step) : 100;
}

struct Run {
    std::size_t first = 0, last = 0;
    std::size_t peak = 0;
    double peakG = 0;
    int peakAxis = 0;
};

// Runs of samples where `departs(sample, axis)` holds on one of `axes`, with their strongest
// departure (on those axes).
template <class Departs>
std::vector<Run> FindRuns(const std::vector<CGSensorData>& samples, const std::array<std::int32_t, 3>& rest,
                          std::initializer_list<int> axes, Departs departs) {
    std::vector<Run> runs;
    bool open = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bool hit = false;
        double strongest = 0;
        int strongestAxis = 0;
        for (int axis : axes) {
            const double g = std::abs(Axis(samples[i], axis) - rest[static_cast<std::size_t>(axis)]) / kCountsPerG;
            if (departs(g)) hit = true;
            if (g > strongest) strongest = g, strongestAxis = axis;
        }
        if (!hit) {
            open = false;
            continue;
        }
        if (!open) runs.push_back({i, i, i, 0, 0});
        open = true;
        Run& run = runs.back();
        run.last = i;
        if (strongest > run.peakG) run.peak = i, run.peakG = strongest, run.peakAxis = strongestAxis;
    }
    return runs;
}

}  // namespace

std::vector<Event> DetectEvents(const std::vector<CGSensorData>& samples, bool eventRecording,
                                const TripSettings& settings) {
    std::vector<Event> found;
    if (!samples.empty()) {
        std::array<std::int32_t, 3> rest{};
        for (int axis = 0; axis < 3; ++axis) {
            std::vector<std::int32_t> values;
            values.reserve(samples.size());
            for (const CGSensorData& s : samples) values.push_back(Axis(s, axis));
            rest[static_cast<std::size_t>(axis)] = Median(std::move(values));
        }
        // A reading is a whole count: compare counts, not g, so 0.35 g is 11.2 counts -> 12.
        const auto atLeast = [](double threshold) {
            return [threshold](double g) { return g + 1e-9 >= threshold; };
        };
        const std::uint32_t spacing = SampleSpacing(samples);
        const char names[3] = {'x', 'y', 'z'};
        // Each found run with the times of its first and last samples.
        struct Found {
            Event event;
            std::uint32_t from = 0, to = 0;
        };
        std::vector<Found> runs;
        for (const Run& run : FindRuns(samples, rest, {0, 1}, atLeast(settings.harshG))) {
            const std::uint32_t lasted = static_cast<std::uint32_t>(run.last - run.first + 1) * spacing;
            if (lasted >= static_cast<std::uint32_t>(std::max(settings.harshMinMs, 0)))
                runs.push_back({{samples[run.peak].time, EventKind::Harsh, run.peakG, names[run.peakAxis]},
                                samples[run.first].time, samples[run.last].time});
        }
        for (const Run& run : FindRuns(samples, rest, {0, 1, 2}, atLeast(settings.impactG)))
            runs.push_back({{samples[run.peak].time, EventKind::Impact, run.peakG, names[run.peakAxis]},
                            samples[run.first].time, samples[run.last].time});
        std::sort(runs.begin(), runs.end(), [](const Found& a, const Found& b) { return a.from < b.from; });

        // Runs less than the merge distance apart are one event (a long braking whose reading
        // wavers around the threshold is one braking): an impact outranks a harsh manoeuvre,
        // and the strongest sample of the kind that wins gives the time.
        std::vector<Found> merged;
        const auto mergeMs = static_cast<std::uint32_t>(std::max(settings.mergeMs, 0));
        for (const Found& f : runs) {
            if (!merged.empty() && f.from < merged.back().to + mergeMs) {
                Found& m = merged.back();
                const bool takeKind = f.event.kind == EventKind::Impact && m.event.kind != EventKind::Impact;
                const bool stronger = f.event.kind == m.event.kind && f.event.peakG > m.event.peakG;
                if (takeKind || stronger) m.event = f.event;
                m.to = std::max(m.to, f.to);
                continue;
            }
            merged.push_back(f);
        }
        for (const Found& f : merged) found.push_back(f.event);
    }
    if (eventRecording) found.insert(found.begin(), Event{0, EventKind::EventFile, 0, 0});
    return found;
}

}  // namespace kx::trip
