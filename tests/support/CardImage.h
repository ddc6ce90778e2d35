#pragma once
// An empty camera card image made with the card library: 16 MB FAT32, the rest for recordings.

#include "card/VorkApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

inline constexpr std::uint64_t kImageBytes = 64ull << 20;

inline std::vector<std::uint8_t> Layout(const std::vector<std::pair<std::string, std::uint32_t>>& folders) {
    std::vector<std::uint8_t> l(1 + folders.size() * kVorkFolderLayoutBytes, 0);
    l[0] = static_cast<std::uint8_t>(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::uint8_t* f = l.data() + 1 + i * kVorkFolderLayoutBytes;
        std::memcpy(f, folders[i].first.data(), folders[i].first.size());
        std::memcpy(f + 64, &folders[i].second, 4);
        const std::uint32_t tenThousand = 10000;
        std::memcpy(f + 72, &tenThousand, 4);
        f[76] = 5;
    }
    return l;
}

// Partitions and formats an empty image as the camera's card: 16 MB FAT32, the rest for
// recordings.
inline void MakeCard(const std::string& path) {
    std::filesystem::resize_file(path, 0);
    std::filesystem::resize_file(path, kImageBytes);
    ASSERT_EQ(KX_Vork_Delete_Partition(path.c_str(), 7), 0);
    int start = 0, spare = 0;
    ASSERT_EQ(KX_Vork_Create_Partition(path.c_str(), 1, 16, 0, &start, &spare), 0);
    EXPECT_EQ(start, 2048 + 16 * 2048);
    std::uint8_t info[64] = {};
    ASSERT_EQ(KX_Vork_Get_Master_Device_Info(path.c_str(), info), 0);
    std::uint32_t sectors = 0;
    std::memcpy(&sectors, info + 12, 4);
    EXPECT_EQ(sectors, kImageBytes / 512);
    const std::uint32_t restMb = static_cast<std::uint32_t>((sectors / 2 - 17 * 1024) / 1024);
    ASSERT_EQ(KX_Vork_Create_Partition(path.c_str(), 2, restMb, 0, &start, &spare), 0);
    const auto layout = Layout({{"NORMAL", 40}, {"EVENT", 20}, {"PARKING", 40}, {"INFINITE", 0}});
    ASSERT_EQ(KX_Vork_Format(path.c_str(), path.c_str(), 2, 2, layout.data(), 0), 0);
}

}  // namespace kx::test
