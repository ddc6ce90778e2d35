#pragma once
// The H.264 sequence and picture parameter sets at the front of a key frame in Annex B form:
// what an MP4 writer turns into the stream's avcC record.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::clip {

inline constexpr std::uint8_t kNalSps = 7;
inline constexpr std::uint8_t kNalPps = 8;

// Every SPS and PPS unit of `data` (Annex B, start codes of 3 or 4 bytes), each after a 4-byte
// start code, in their order; empty when there are none.
std::vector<std::uint8_t> ParameterSetsOf(const std::uint8_t* data, std::size_t size);

}  // namespace kx::clip
