#include "export/ParameterSets.h"

namespace kx::clip {

namespace {

// The position after the next start code at or after `from`, or `size`.
std::size_t NextUnit(const std::uint8_t* data, std::size_t size, std::size_t from) {
    for (std::size_t i = from; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i + 3;
    return size;
}

}  // namespace

std::vector<std::uint8_t> ParameterSetsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::size_t unit = NextUnit(data, size, 0);
    while (unit < size) {
        const std::size_t next = NextUnit(data, size, unit);
        std::size_t end = next < size ? next - 3 : size;
        while (end > unit && data[end - 1] == 0) --end;  // the next start code's leading zero, trailing zeros
        const std::uint8_t type = data[unit] & 0x1F;
        if (end > unit && (type == kNalSps || type == kNalPps)) {
            out.insert(out.end(), {0, 0, 0, 1});
            out.insert(out.end(), data + unit, data + end);
        }
        unit = next;
    }
    return out;
}

}  // namespace kx::clip
