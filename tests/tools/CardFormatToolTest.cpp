// kx480-tool card format: a card image formatted as the settings dialog formats a card.

#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace kx::test;

namespace {

CommandResult Tool(const std::string& args) {
    return RunCommand(std::string(KX_TOOL_PATH) + " " + args + " 2>&1");
}

constexpr const char* kFirstPartition = "@@1048576";  // partition 1 starts at sector 2048

// Bytes the file takes on disk (a sparse card image takes far less than its size).
std::uint64_t BytesOnDisk(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : ~0ull;
}

// mtools as any user runs them: with their check of the FAT geometry.
CommandResult StrictMtools(const std::string& command) {
    return RunCommand("env -u MTOOLS_SKIP_CHECK " + command + " 2>&1");
}

struct CardSize {
    const char* option;  // --size of gen-card
    std::uint64_t bytes;
};

class CardFormatSizes : public ::testing::TestWithParam<CardSize> {};

}  // namespace

// The whole format on cards of every size the camera takes: partition 1 comes out as a FAT32
// volume that fsck.fat finds clean and mtools read without skipping their check, holding the
// card's own setup.cfg and installer, and the image stays sparse.
TEST_P(CardFormatSizes, NewFirstPartitionIsAValidFat32HoldingTheCardsFiles) {
    TempDir dir;
    ScopedEnv cache("XDG_CACHE_HOME", dir / "cache");
    const std::string image = dir / "card.img";
    const CommandResult made = Tool("gen-card " + image + " --size " + GetParam().option + " --recordings 2 --seconds 1");
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_EQ(std::filesystem::file_size(image), GetParam().bytes);
    const std::string drive = image + kFirstPartition;
    const std::string setupBefore = RunCommand("MTOOLS_SKIP_CHECK=1 mtype -i " + drive + " ::/setup.cfg").output;
    const std::string installerBefore = RunCommand("MTOOLS_SKIP_CHECK=1 mtype -i " + drive + " '::/KX480 Viewer.msi'").output;
    ASSERT_NE(setupBefore, "");
    ASSERT_NE(installerBefore, "");

    const CommandResult r = Tool("card format " + image + " --label KX480 --program-folder " + (dir / "no-program"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "The SD card has been formatted.\nmessage=279 partition=1000 done=1\n");

    const std::string part = dir / "partition1.img";
    ASSERT_EQ(RunCommand("dd if=" + image + " of=" + part + " bs=1M skip=1 count=100 status=none").status, 0);
    const CommandResult fsck = RunCommand("fsck.fat -n " + part + " 2>&1");
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    std::filesystem::remove(part);

    const CommandResult mdir = StrictMtools("mdir -i " + drive + " ::/");
    EXPECT_EQ(mdir.status, 0) << mdir.output;
    EXPECT_EQ(StrictMtools("mdir -b -i " + drive + " ::/ | sort").output, "::/KX480 Viewer.msi\n::/setup.cfg\n");
    EXPECT_EQ(StrictMtools("mtype -i " + drive + " ::/setup.cfg").output, setupBefore);
    EXPECT_EQ(StrictMtools("mtype -i " + drive + " '::/KX480 Viewer.msi'").output, installerBefore);
    // The camera's 1024-byte allocation unit.
    EXPECT_NE(StrictMtools("minfo -i " + drive).output.find("cluster size: 2 sectors\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cache/kx480-viewer"));
    EXPECT_LT(BytesOnDisk(image), 64ull << 20) << "the image is no longer sparse";
}

INSTANTIATE_TEST_SUITE_P(Cards, CardFormatSizes,
                         ::testing::Values(CardSize{"256M", 256ull << 20}, CardSize{"1G", 1ull << 30},
                                           CardSize{"8G", 8ull << 30}, CardSize{"64G", 64ull << 30}),
                         [](const ::testing::TestParamInfo<CardSize>& p) { return std::string("Size") + p.param.option; });

TEST(CardFormatTool, FormatsACameraCardAndKeepsItsSettings) {
    TempDir dir;
    ScopedEnv cache("XDG_CACHE_HOME", dir / "cache");  // where the files wait during the format
    const std::string image = dir / "card.img";
    ASSERT_EQ(Tool("gen-card " + image + " --size 256M --recordings 2 --seconds 1").status, 0);
    ASSERT_NE(Tool("card ls " + image + " NORMAL").output, "");
    const std::string setupBefore = RunCommand("MTOOLS_SKIP_CHECK=1 mtype -i " + image + "@@1048576 ::/setup.cfg").output;
    ASSERT_NE(setupBefore, "");

    const CommandResult r = Tool("card format " + image + " --label KX480 --program-folder " + dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "The SD card has been formatted.\nmessage=279 partition=1000 done=1\n");
    for (const char* folder : {"NORMAL", "EVENT", "PARKING"}) {
        const CommandResult ls = Tool("card ls " + image + " " + folder);
        EXPECT_EQ(ls.status, 0) << folder << ": " << ls.output;
        EXPECT_EQ(ls.output, "") << folder;
    }
    EXPECT_EQ(RunCommand("MTOOLS_SKIP_CHECK=1 mtype -i " + image + "@@1048576 ::/setup.cfg").output, setupBefore);
    EXPECT_EQ(RunCommand("MTOOLS_SKIP_CHECK=1 mdir -b -i " + image + "@@1048576 ::/ | sort").output,
              "::/KX480 Viewer.msi\n::/setup.cfg\n");
    // Nothing left behind in the save folder, which is removed again.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cache/kx480-viewer"));
}

TEST(CardFormatTool, ReportsAFailedFormatAndRefusesDevices) {
    TempDir dir;
    ScopedEnv cache("XDG_CACHE_HOME", dir / "cache");
    const std::string image = dir / "small.img";
    WriteFileBytes(image, "");
    std::filesystem::resize_file(image, 1 << 20);  // no room for the 100 MB partition 1
    const CommandResult failed = Tool("card format " + image + " --label KX480 --program-folder " + dir.path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find("Formatting the SD card failed.\n"), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("message=278 partition=1003 done=0\n"), std::string::npos) << failed.output;

    const CommandResult device = Tool("card format /dev/null");
    EXPECT_EQ(device.status, 1);
    EXPECT_NE(device.output.find("not a card image file"), std::string::npos) << device.output;
    EXPECT_EQ(Tool("card format").status, 1);
}
