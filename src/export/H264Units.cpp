#include "export/H264Units.h"

#include <functional>

namespace kx::clip {

namespace {

// The position after the next start code at or after `from`, or `size`.
std::size_t NextUnit(const std::uint8_t* data, std::size_t size, std::size_t from) {
    for (std::size_t i = from; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i + 3;
    return size;
}

// Calls `take` with each unit (without its start code and the zero bytes after it); stops when
// `take` returns false.
void ForEachUnit(const std::uint8_t* data, std::size_t size,
                 const std::function<bool(const std::uint8_t*, std::size_t)>& take) {
    std::size_t unit = NextUnit(data, size, 0);
    while (unit < size) {
        const std::size_t next = NextUnit(data, size, unit);
        std::size_t end = next < size ? next - 3 : size;
        while (end > unit && data[end - 1] == 0) --end;  // the next start code's leading zero, trailing zeros
        if (end > unit && !take(data + unit, end - unit)) return;
        unit = next;
    }
}

// Exp-Golomb numbers of a unit's payload, with the emulation prevention bytes taken out.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size && bytes_.size() < 32; ++i) {
            if (i >= 2 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0) continue;
            bytes_.push_back(data[i]);
        }
    }
    // nullopt-like: -1 when the bits run out.
    long long Unsigned() {
        int zeros = 0;
        while (Bit() == 0) {
            if (++zeros > 31 || bit_ > bytes_.size() * 8) return -1;
        }
        long long value = 1;
        for (int i = 0; i < zeros; ++i) value = value << 1 | Bit();
        return bit_ > bytes_.size() * 8 ? -1 : value - 1;
    }

private:
    int Bit() {
        const std::size_t at = bit_++;
        if (at >= bytes_.size() * 8) return 1;  // ends the count of zeros; the caller sees bit_ past the end
        return (bytes_[at / 8] >> (7 - at % 8)) & 1;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t bit_ = 0;
};

}  // namespace

std::vector<std::uint8_t> ParameterSetsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    ForEachUnit(data, size, [&](const std::uint8_t* unit, std::size_t length) {
        const std::uint8_t type = unit[0] & 0x1F;
        if (type == kNalSps || type == kNalPps) {
            out.insert(out.end(), {0, 0, 0, 1});
            out.insert(out.end(), unit, unit + length);
        }
        return true;
    });
    return out;
}

bool HasBSlice(const std::uint8_t* data, std::size_t size) {
    bool found = false;
    ForEachUnit(data, size, [&](const std::uint8_t* unit, std::size_t length) {
        const std::uint8_t type = unit[0] & 0x1F;
        if (type != kNalSlice && type != kNalIdrSlice) return true;
        BitReader bits(unit + 1, length - 1);
        const long long firstMb = bits.Unsigned();
        const long long sliceType = bits.Unsigned();
        found = firstMb >= 0 && sliceType >= 0 && sliceType % 5 == 1;
        return !found;
    });
    return found;
}

}  // namespace kx::clip
