#include "avi/CardRecordingRebuild.h"

#include "avi/RecordingRebuild.h"
#include "avi/RiffBytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kx {

namespace {

constexpr std::size_t kCopyPieceBytes = 0x40000;  // card data are read in 256 KiB pieces
// Copies inside the kernel go in pieces small enough to notice a cancel quickly.
constexpr std::size_t kKernelCopyPieceBytes = std::size_t{64} << 20;
constexpr std::size_t kTextTypeOffset = 232;      // first byte of the second stream's type
constexpr std::size_t kStreamCountOffset = 56;
constexpr std::size_t kMaxNameBytes = 200;
constexpr int kMaxRiffParts = 1 << 16;
constexpr int kMaxHeaderChunks = 4096;

// Reads until `size` bytes came or the reader ends.
std::size_t ReadUpTo(RecordingReader& reader, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const long long n = reader.Read(buffer + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// A rebuilt file is complete when its RIFF size accounts for its whole length.
bool IsCompleteRecording(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size < 12) return false;
    std::uint8_t head[12];
    FileRecordingReader reader;
    if (!reader.Open(path) || ReadUpTo(reader, head, 12) != 12) return false;
    return ReadLE32(head) == MakeFourCC("RIFF") && std::uint64_t{ReadLE32(head + 4)} + 8 == size;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

class OutputFile {
public:
    ~OutputFile() { Close(); }
    bool Create(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return fd_ >= 0;
    }
    bool Write(const std::uint8_t* data, std::size_t size) { return WriteAll(fd_, data, size); }
    // Allocates the blocks of the `size` bytes about to be written at once, where the file
    // system can, instead of a block at a time as they are written. The file is cut back to
    // what was written (its position: writes and kernel copies both move it) when it is closed.
    void Reserve(std::uint64_t size) {
        if (size > 0 && ::fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0) reserved_ = size;
    }
    int fd() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        bool ok = true;
        if (reserved_ > 0) {
            const off_t written = ::lseek(fd_, 0, SEEK_CUR);
            ok = written >= 0 && (static_cast<std::uint64_t>(written) >= reserved_ || ::ftruncate(fd_, written) == 0);
        }
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
        reserved_ = 0;
        return ok;
    }

private:
    int fd_ = -1;
    std::uint64_t reserved_ = 0;
};

// Whether the header list holds an OpenDML header ("LIST odml").
bool HasOdmlHeader(int fd) {
    std::uint8_t h[12];
    if (::pread(fd, h, 12, 12) != 12 || ReadLE32(h) != MakeFourCC("LIST") || ReadLE32(h + 8) != MakeFourCC("hdrl"))
        return false;
    const std::uint64_t end = 20 + std::uint64_t{ReadLE32(h + 4)};
    std::uint64_t at = 24;
    for (int i = 0; i < kMaxHeaderChunks && at + 12 <= end; ++i) {
        if (::pread(fd, h, 12, static_cast<off_t>(at)) != 12) return false;
        if (ReadLE32(h) == MakeFourCC("LIST") && ReadLE32(h + 8) == MakeFourCC("odml")) return true;
        at += 8 + std::uint64_t{ReadLE32(h + 4)} + (ReadLE32(h + 4) & 1);
    }
    return false;
}

// Whether an OpenDML recording on disk (a "RIFF AVI " part, then "RIFF AVIX" parts) was cut
// off after its first part was closed: one of its parts runs past the end of the file. The
// camera's own recordings are one part without an OpenDML header, and are left to the RIFF
// size.
bool OdmlPartsCut(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(end, 0));
    bool cut = false;
    std::uint64_t at = 0;
    for (int part = 0; part < kMaxRiffParts && at + 12 <= size; ++part) {
        std::uint8_t h[12];
        if (::pread(fd, h, 12, static_cast<off_t>(at)) != 12 || ReadLE32(h) != MakeFourCC("RIFF") ||
            ReadLE32(h + 8) != MakeFourCC(part == 0 ? "AVI " : "AVIX"))
            break;
        const std::uint32_t riffSize = ReadLE32(h + 4);
        at += 8 + std::uint64_t{riffSize} + (riffSize & 1);
        if (riffSize == 0 || at > size) {
            cut = part > 0 || HasOdmlHeader(fd);
            break;
        }
    }
    ::close(fd);
    return cut;
}

PreparedRecording Failed(std::string why) { return {PreparedRecording::Play::Failed, {}, std::move(why)}; }

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }


}  // namespace

FileRecordingReader::~FileRecordingReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileRecordingReader::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    path_ = fd_ >= 0 ? path : std::string();
    return fd_ >= 0;
}

long long FileRecordingReader::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool FileRecordingReader::CopyRestTo(int fd, std::uint64_t& copied, const std::atomic<bool>* cancel) {
    copied = 0;
    for (;;) {
        if (Cancelled(cancel)) return false;
        const ssize_t n = ::copy_file_range(fd_, nullptr, fd, nullptr, kKernelCopyPieceBytes, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        copied += static_cast<std::uint64_t>(n);
    }
}

std::string ScratchFileName(const std::string& cardName) {
    std::string name;
    for (char c : cardName) {
        const auto u = static_cast<unsigned char>(c);
        name += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    for (std::size_t at; (at = name.find("..")) != std::string::npos;) name.replace(at, 2, "__");
    if (name.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        name.resize(cut);
    }
    if (name.empty() || name == ".") name = "recording";
    return name;
}

PreparedRecording PrepareCardRecording(RecordingReader& reader, const std::string& fileName,
                                       const std::string& scratchFolder, const std::atomic<bool>* cancel) {
    // The RIFF header and as much of the header list as the decision needs.
    std::vector<std::uint8_t> head(20);
    if (ReadUpTo(reader, head.data(), 20) != 20) return Failed("not a recording: shorter than a RIFF header");
    const std::uint64_t headerBytes = 20 + std::uint64_t{ReadLE32(head.data() + 16)};
    head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(headerBytes, kTextTypeOffset + 1)));
    head.resize(20 + ReadUpTo(reader, head.data() + 20, head.size() - 20));

    const std::uint32_t riffSize = ReadLE32(head.data() + 4);
    const bool twoStreamText = head.size() > kTextTypeOffset && head[kTextTypeOffset] == 't' &&
                               ReadLE32(head.data() + kStreamCountOffset) == 2;
    // Cut off: by power loss while the camera recorded (RIFF size 0), or after the first RIFF
    // part was closed (an OpenDML recording on disk whose parts run past its end).
    const bool cutOff = riffSize == 0 || OdmlPartsCut(reader.DiskPath());
    if (!cutOff && !twoStreamText) return {PreparedRecording::Play::Original, {}, {}};

    std::error_code ec;
    fs::create_directories(scratchFolder, ec);
    const std::string base = scratchFolder + "/" + ScratchFileName(fileName);
    const std::string headerPath = base + "_hdlr";
    const std::string moviPath = base + "_movi";
    const std::string target = base + (!cutOff ? "_AddAudio.avi" : "_REPAIR.avi");

    if (!cutOff && IsCompleteRecording(target)) return {PreparedRecording::Play::Rebuilt, target, {}};
    for (const std::string& path : {headerPath, moviPath, target}) fs::remove(path, ec);

    // A cut-off recording that needs no silence is repaired in place: the recording is read
    // once into the target (the header list also into its work file) and the target is then
    // patched where it stands. Otherwise the rest goes to the movi work file and the target is
    // written from the two work files.
    const bool inPlace = riffSize == 0 && !twoStreamText;
    // A recording on disk that gets silence is read where it is: no movi work file.
    const std::string disk = inPlace ? std::string() : reader.DiskPath();
    OutputFile header;
    OutputFile movi;
    if (!header.Create(headerPath) || (disk.empty() && !movi.Create(inPlace ? target : moviPath)))
        return Failed(kTextCannotRepair);
    // A recording on disk repaired in place is copied whole into the target: its size is known.
    if (inPlace && !reader.DiskPath().empty()) {
        const auto size = fs::file_size(reader.DiskPath(), ec);
        if (!ec) movi.Reserve(size);
    }
    // The header work file gets the RIFF header and the whole header list (so does the target
    // in place), the movi work file everything after it.
    std::vector<std::uint8_t> piece(kCopyPieceBytes);
    bool written = header.Write(head.data(), head.size()) && (!inPlace || movi.Write(head.data(), head.size()));
    for (std::uint64_t left = headerBytes - head.size(); written && left > 0;) {
        const std::size_t n = ReadUpTo(reader, piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size())));
        if (n == 0) break;
        written = header.Write(piece.data(), n) && (!inPlace || movi.Write(piece.data(), n));
        left -= n;
    }
    if (disk.empty()) {
        std::uint64_t copied = 0;
        const bool fast = written && reader.CopyRestTo(movi.fd(), copied, cancel);
        // A fast copy that failed part-way cannot be resumed by reading: the file position moved.
        if (!fast && copied > 0) written = false;
        for (long long n; written && !fast && !Cancelled(cancel) && (n = reader.Read(piece.data(), piece.size())) > 0;)
            written = movi.Write(piece.data(), static_cast<std::size_t>(n));
    }
    written = header.Close() && movi.Close() && written;
    const auto removeAll = [&] {
        for (const std::string& path : {headerPath, moviPath, target}) fs::remove(path, ec);
    };
    if (Cancelled(cancel)) {
        removeAll();
        return Failed(kRebuildCancelled);
    }
    if (!written) {
        if (inPlace) fs::remove(target, ec);
        return Failed(kTextCannotRepair);
    }

    std::string error;
    if (inPlace) {
        switch (RepairInPlace(headerPath, target, &error, cancel)) {
            case InPlaceRepair::Done: return {PreparedRecording::Play::Rebuilt, target, {}};
            case InPlaceRepair::Failed:
                fs::remove(target, ec);
                if (error == kRebuildCancelled) {
                    removeAll();
                    return Failed(kRebuildCancelled);
                }
                return Failed(fileName + " cannot be rebuilt: " + error);
            case InPlaceRepair::NotInPlace:
                // The chunks must move: the copy becomes the movi work file (its bytes after
                // the header list), and the target is written anew from the work files.
                fs::rename(target, moviPath, ec);
                if (ec) {
                    removeAll();
                    return Failed(kTextCannotRepair);
                }
                break;
        }
    }
    const std::string& moviSource = disk.empty() ? moviPath : disk;
    const std::uint64_t moviFrom = disk.empty() && !inPlace ? 0 : headerBytes;
    if (!RebuildRecording(headerPath, moviSource, target, twoStreamText, cutOff ? 0 : riffSize, &error, cancel, moviFrom)) {
        if (error == kRebuildCancelled) {
            removeAll();
            return Failed(kRebuildCancelled);
        }
        return Failed(fileName + " cannot be rebuilt: " + error);
    }
    return {PreparedRecording::Play::Rebuilt, target, {}};
}

}  // namespace kx
