// H.264 Annex B bytes of any content: the parameter sets taken for a clip's MP4 set-up are
// whole SPS and PPS units, each after a 4-byte start code, and never more bytes than came in
// plus one start code per unit; looking for B slices reads nothing outside the bytes.
#include "export/H264Units.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::uint8_t> sets = kx::clip::ParameterSetsOf(data, size);
    std::size_t units = 0;
    for (std::size_t i = 0; i + 4 < sets.size(); ++i) {
        if (sets[i] != 0 || sets[i + 1] != 0 || sets[i + 2] != 0 || sets[i + 3] != 1) continue;
        const std::uint8_t type = sets[i + 4] & 0x1F;
        if (type != kx::clip::kNalSps && type != kx::clip::kNalPps) std::abort();
        ++units;
    }
    if (!sets.empty() && (units == 0 || sets.size() > size + 4 * units)) std::abort();
    kx::clip::HasBSlice(data, size);
    return 0;
}
