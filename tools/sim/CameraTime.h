#pragma once
// The camera's clock: local time as "YYYY-MM-DD hh:mm:ss", counted here in seconds from
// 1970-01-01 00:00:00 of the same clock, with no time zone or daylight saving involved. The
// GPS receiver reports UTC, nine hours behind the camera's clock.

#include "core/CivilTime.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::sim {

inline constexpr std::int64_t kCameraAheadOfUtcSeconds = 9 * 3600;

using kx::CivilTime;

// Years 1970 to 2069: the range the viewer reads back from a two-digit GPS year.
std::optional<std::int64_t> ParseCameraTime(std::string_view text);

}  // namespace kx::sim
