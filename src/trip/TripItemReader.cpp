#include "trip/TripItemReader.h"

#include "avi/AviReader.h"

#include <sys/stat.h>

#include <ctime>

namespace kx::trip {

std::optional<HeaderFacts> ReadHeaderFacts(const ByteSource& source) {
    std::string error;
    const std::optional<AviFileInfo> info = ReadAviFile(source, error);
    if (!info) return std::nullopt;
    HeaderFacts facts;
    facts.channels = info->VideoStreams();
    std::uint64_t frames = info->odmlTotalFrames.value_or(0);
    if (frames == 0 && !info->streams.empty()) frames = info->streams.front().header.length;
    if (frames == 0) frames = info->main.totalFrames;
    facts.lengthMs = frames ? info->VideoFrameTimeMs(frames) : 0;
    return facts;
}

std::optional<std::int64_t> StartFromName(const std::string& name) {
    // KKK_YYYYMMDD_hhmmss
    if (name.size() < 19 || name[3] != '_' || name[12] != '_') return std::nullopt;
    int digits[14];
    int n = 0;
    for (std::size_t i = 4; i < 19; ++i) {
        if (i == 12) continue;
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        digits[n++] = name[i] - '0';
    }
    const auto number = [&](int at, int count) {
        int v = 0;
        for (int i = 0; i < count; ++i) v = v * 10 + digits[at + i];
        return v;
    };
    return CalendarSeconds(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2));
}

TripItem ReadTripItem(const std::string& path, int source) {
    TripItem item;
    const std::size_t slash = path.find_last_of('/');
    item.name = slash == std::string::npos ? path : path.substr(slash + 1);
    item.source = source;
    if (const auto start = StartFromName(item.name)) {
        item.startSec = *start;
    } else if (struct stat st{}; ::stat(path.c_str(), &st) == 0) {
        std::tm local{};
        const std::time_t t = st.st_mtime;
        localtime_r(&t, &local);
        item.startSec = CalendarSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                        local.tm_min, local.tm_sec);
    }
    if (auto file = FileByteSource::Open(path)) {
        if (const auto facts = ReadHeaderFacts(*file)) {
            item.lengthMs = facts->lengthMs;
            item.channels = facts->channels;
        }
    }
    return item;
}

}  // namespace kx::trip
