/*
 * Two implementations of CardRootFolder are defined here. One works on a folder of the computer
 * through std::filesystem. The other works on a FAT file system inside an image or disk device
 * through mdir, mcopy and mdel, run by RunProgram with a fixed "image@@offset" drive and the
 * chosen FatCheck. ReadFirstPartition takes partition 1 from the disk's table and checks that it
 * fits the disk. RootOfUnmountedDisk turns that partition's first sector into the byte offset of
 * the FAT root. HoldsFile lists a root once and compares the names without case.
 */
#include "settings/CardRootFolder.h"

#include "card/CardDisk.h"
#include "settings/ExternalProgram.h"

#include <cctype>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kx::settings {

namespace {

class DirectoryCardRoot final : public CardRootFolder {
public:
    explicit DirectoryCardRoot(std::string folder) : folder_(std::move(folder)) {}

    std::optional<std::vector<std::string>> ListFiles() const override {
        std::error_code ec;
        std::vector<std::string> names;
        fs::directory_iterator it(folder_, ec), end;
        // An unreadable folder, or an error partway through the listing, gives nullopt rather than
        // a partial list.
        if (ec) return std::nullopt;
        for (; it != end; it.increment(ec)) {
            if (ec) return std::nullopt;
            std::error_code typeError;
            // Entries whose type cannot be read are left out rather than failing the whole list.
            if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
        }
        return names;
    }

    bool CopyOut(const std::string& name, const std::string& localPath) const override {
        std::error_code ec;
        // overwrite_existing lets the copy replace a file already at localPath.
        return fs::copy_file(Path(name), localPath, fs::copy_options::overwrite_existing, ec) && !ec;
    }

    bool CopyIn(const std::string& localPath, const std::string& name) override {
        // A partial copy never takes the name: written beside it, then renamed over it.
        const fs::path partial = Path("." + name + ".part");
        std::error_code ec;
        if (!fs::copy_file(localPath, partial, fs::copy_options::overwrite_existing, ec) || ec) {
            // A failed copy removes its partial file, so nothing is left behind under either name.
            fs::remove(partial, ec);
            return false;
        }
        fs::rename(partial, Path(name), ec);
        if (ec) fs::remove(partial, ec);
        return !ec;
    }

    bool Remove(const std::string& name) override {
        std::error_code ec;
        // fs::remove returns false when no such file existed, so removing a missing file counts as
        // a failure.
        return fs::remove(Path(name), ec) && !ec;
    }

    std::string Describe() const override { return folder_; }

private:
    fs::path Path(const std::string& name) const { return fs::path(folder_) / name; }
    std::string folder_;
};

class FatCardRoot final : public CardRootFolder {
public:
    FatCardRoot(std::string image, std::uint64_t offset, FatCheck check)
        : image_(std::move(image)), drive_(image_ + "@@" + std::to_string(offset)), check_(check) {}

    std::optional<std::vector<std::string>> ListFiles() const override {
        std::string out;
        // -b lists bare full paths, one per line, and -a includes hidden files.
        if (RunProgram({"mdir", "-b", "-a", "-i", drive_, "::/"}, &out, check_) != 0) return std::nullopt;
        std::vector<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // Lines without the "::/" prefix are skipped; the name is what follows it.
            if (line.rfind("::/", 0) != 0) continue;
            const std::string name = line.substr(3);
            // Folders are listed with their contents below them; only plain root entries count.
            if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
        }
        return names;
    }

    bool CopyOut(const std::string& name, const std::string& localPath) const override {
        std::error_code ec;
        // The old localPath is deleted first, so the regular-file check afterwards passes only for
        // the copy mcopy has just made.
        fs::remove(localPath, ec);
        return RunProgram({"mcopy", "-n", "-i", drive_, "::/" + name, localPath}, nullptr, check_) == 0 && fs::is_regular_file(localPath, ec);
    }

    bool CopyIn(const std::string& localPath, const std::string& name) override {
        // -o overwrites a card file of the same name without asking.
        return RunProgram({"mcopy", "-o", "-i", drive_, localPath, "::/" + name}, nullptr, check_) == 0;
    }

    bool Remove(const std::string& name) override { return RunProgram({"mdel", "-i", drive_, "::/" + name}, nullptr, check_) == 0; }

    std::string Describe() const override { return image_ + " (partition 1)"; }

private:
    std::string image_;
    std::string drive_;
    FatCheck check_;
};

}  // namespace

std::unique_ptr<CardRootFolder> MakeDirectoryCardRoot(const std::string& folder) {
    return std::make_unique<DirectoryCardRoot>(folder);
}

std::unique_ptr<CardRootFolder> MakeFatCardRoot(const std::string& image, std::uint64_t offsetBytes, FatCheck check) {
    return std::make_unique<FatCardRoot>(image, offsetBytes, check);
}

std::optional<FirstPartition> ReadFirstPartition(const std::string& disk) {
    const auto card = card::CardDisk::Open(disk, false);
    if (!card) return std::nullopt;
    const auto table = card->ReadPartitions();
    if (!table || !(*table)[0].used()) return std::nullopt;
    const card::Partition& p = (*table)[0];
    // A partition starting at sector 0, or reaching past the disk's end, is rejected. For example,
    // start 2048 with 204,800 sectors on a 1,000,000-sector disk is accepted.
    if (p.firstSector == 0 || p.firstSector + p.sectors > card->Sectors()) return std::nullopt;
    return FirstPartition{p.firstSector, p.sectors};
}

std::unique_ptr<CardRootFolder> RootOfUnmountedDisk(const std::string& disk, FatCheck check) {
    const auto partition = ReadFirstPartition(disk);
    if (!partition) return nullptr;
    // The byte offset is the first sector times the sector size, e.g. 2048 × 512 = 1,048,576.
    return MakeFatCardRoot(disk, partition->firstSector * kx::card::kSectorBytes, check);
}

bool HoldsFile(const CardRootFolder& root, const std::string& name) {
    const auto files = root.ListFiles();
    // A root that cannot be listed is treated as not holding the file.
    if (!files) return false;
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (const std::string& file : *files)
        if (lower(file) == lower(name)) return true;
    return false;
}

}  // namespace kx::settings
