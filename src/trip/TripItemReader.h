#pragma once
// The trip facts of a recording file, from its name and its AVI header (nothing is decoded).

#include "avi/ByteSource.h"
#include "trip/Trips.h"

#include <optional>
#include <string>

namespace kx::trip {

// Length and channel count from the header of an AVI file; nullopt when it is no readable AVI.
struct HeaderFacts {
    std::int64_t lengthMs = 0;
    int channels = 0;
};
std::optional<HeaderFacts> ReadHeaderFacts(const ByteSource& source);

// Start from the camera's name (YYYYMMDD_hhmmss from position 4); nullopt for other names.
std::optional<std::int64_t> StartFromName(const std::string& name);

// A file on disk: start from its name, else from its modification time; length and channels
// from its header (0 when unreadable).
TripItem ReadTripItem(const std::string& path, int source = 0);

}  // namespace kx::trip
