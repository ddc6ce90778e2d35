#pragma once
// What a clip needs to know of H.264 in Annex B form (the camera's chunks): the sequence and
// picture parameter sets at the front of a key frame, which an MP4 writer turns into the
// stream's avcC record, and whether pictures use B slices (then their order in the file is not
// the order they are shown in, and they cannot be copied with times counted chunk by chunk).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::clip {

inline constexpr std::uint8_t kNalSlice = 1;
inline constexpr std::uint8_t kNalIdrSlice = 5;
inline constexpr std::uint8_t kNalSps = 7;
inline constexpr std::uint8_t kNalPps = 8;

// Every SPS and PPS unit of `data` (Annex B, start codes of 3 or 4 bytes), each after a 4-byte
// start code, in their order; empty when there are none.
std::vector<std::uint8_t> ParameterSetsOf(const std::uint8_t* data, std::size_t size);

// Whether a slice of `data` is a B slice (slice_type 1 or 6).
bool HasBSlice(const std::uint8_t* data, std::size_t size);

}  // namespace kx::clip
