/*
 * Wraps POSIX file descriptors for streaming large files. BufferedReader serves sequential reads
 * from a 1 MiB block refilled by pread, and large reads skip the block. MappedFile maps the whole
 * file read-only. It prefaults a window on request and gives pages back with MADV_DONTNEED behind
 * the window and behind a pass. BufferedWriter gathers copied bytes and caller-owned bytes as
 * pieces in file order and writes them with writev. It also copies file ranges inside the kernel,
 * patches fields already written, and preallocates space that Close trims. Its failures are sticky
 * until the next Create.
 */
#include "avi/BufferedFile.h"

#include "avi/RiffBytes.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kx {

namespace {

// Size of the reader's refill block and of the writer's buffer, and the size at which a read or
// write skips the buffer.
constexpr std::size_t kBufferBytes = 1 << 20;

// pread may return fewer bytes than asked, so it loops and retries on EINTR; it stops at end of
// file or on error and returns the count, so a short result is how callers see either.
std::size_t PreadFully(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    std::size_t done = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22  // Linux 5.14; older kernels refuse it, and the pages fault in
#endif

// Reaching this many gathered pieces forces a flush in Write and WriteRef; Flush itself still
// splits its batch at IOV_MAX.
constexpr std::size_t kMaxPieces = 512;
// How far behind a pass over a mapped file pages are given back. (Reading ahead is left to the
// kernel: the mapping is sequential, and asking for cached pages again costs more than it saves.)
constexpr std::uint64_t kReleaseStepBytes = 4 << 20;

// Loops over partial writes and retries on EINTR; a zero-length or failed write gives false.
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

BufferedReader::~BufferedReader() {
    if (fd_ >= 0) ::close(fd_);
}

// The position and buffer are reset, so bytes of a previously opened file are never served; Size
// is the length at open time.
bool BufferedReader::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<std::uint64_t>(st.st_size);
    position_ = bufferStart_ = 0;
    buffer_.clear();
    return true;
}

// Only the logical position moves; the buffer is kept and is reused when the new position falls
// inside it. The end of the file itself is a valid position.
bool BufferedReader::Seek(std::uint64_t position) {
    if (position > size_) return false;
    position_ = position;
    return true;
}

// For example, with the buffer holding [0, 1 MiB), reading 100 bytes at 1 MiB - 40 copies 40
// bytes, refills from 1 MiB and copies the other 60.
std::size_t BufferedReader::Read(void* out, std::size_t size) {
    auto* dst = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < size && position_ < size_) {
        const bool inBuffer = position_ >= bufferStart_ && position_ < bufferStart_ + buffer_.size();
        if (!inBuffer) {
            const std::size_t want = size - done;
            // Reads directly into the caller's memory and stops, so a short result here means end
            // of file or an error.
            if (want >= kBufferBytes) {  // large reads bypass the buffer
                const std::size_t n = PreadFully(fd_, position_, dst + done, want);
                position_ += n;
                done += n;
                break;
            }
            buffer_.resize(kBufferBytes);
            // The buffer shrinks to what pread delivered; empty means nothing more could be read
            // at this position.
            buffer_.resize(PreadFully(fd_, position_, buffer_.data(), kBufferBytes));
            bufferStart_ = position_;
            if (buffer_.empty()) break;
        }
        const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
        const std::size_t n = std::min(size - done, buffer_.size() - at);
        std::memcpy(dst + done, buffer_.data() + at, n);
        done += n;
        position_ += n;
    }
    return done;
}

// Clamped to the file size; uses pread, so neither the buffer nor the sequential position changes.
std::size_t BufferedReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (offset >= size_) return 0;
    return PreadFully(fd_, offset, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset)));
}

MappedFile::~MappedFile() { Close(); }

void MappedFile::Close() {
    if (map_) ::munmap(map_, static_cast<std::size_t>(mapSize_));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    map_ = nullptr;
    data_ = nullptr;
    size_ = mapSize_ = from_ = releasedTo_ = windowFrom_ = windowTo_ = 0;
}

// The whole file is mapped from 0 even when `from` is not 0, because mmap needs a page-aligned
// offset; data_ then skips `from` bytes. `from` equal to the file size gives Size 0. An empty file
// gets no mapping, so Window returns null for it.
bool MappedFile::Open(const std::string& path, std::uint64_t from) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < from) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    mapSize_ = static_cast<std::uint64_t>(st.st_size);
    from_ = from;
    size_ = mapSize_ - from;
    if (mapSize_ > 0) {
        // Not populated up front: a pass over the file maps its pages as it goes (DoneBefore).
        void* map = ::mmap(nullptr, static_cast<std::size_t>(mapSize_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            ::close(fd);
            size_ = mapSize_ = 0;
            return false;
        }
        ::madvise(map, static_cast<std::size_t>(mapSize_), MADV_SEQUENTIAL);
        map_ = static_cast<std::uint8_t*>(map);
        data_ = map_ + from;
    }
    fd_ = fd;
    return true;
}

// Example, with 4096-byte pages and from_ 0: releasedTo_ 0 and offset 5 MiB + 100 release [0, 5
// MiB), and releasedTo_ becomes 5 MiB + 100. Calls less than 4 MiB past releasedTo_ do nothing,
// which batches the madvise calls.
void MappedFile::DoneBefore(std::uint64_t offset) {
    if (windowTo_ > windowFrom_) offset = std::min(offset, windowFrom_);  // the window stays
    if (offset < releasedTo_) releasedTo_ = 0;  // a new pass from the start
    if (!map_ || offset > size_ || offset < releasedTo_ + kReleaseStepBytes) return;
    // Pages are counted from the start of the mapping, which is page-aligned.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t begin = (from_ + releasedTo_) / page * page;
    // Rounding down keeps mapped the page that holds `offset`, which may still be in use.
    const std::uint64_t end = (from_ + offset) / page * page;
    if (end > begin) ::madvise(map_ + begin, static_cast<std::size_t>(end - begin), MADV_DONTNEED);
    releasedTo_ = offset;
}

const std::uint8_t* MappedFile::Window(std::uint64_t offset, std::size_t size) {
    // Written as size > size_ - offset so that offset + size cannot overflow.
    if (!map_ || offset > size_ || size > size_ - offset) return nullptr;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // The previous window's pages before the new one go (all of them when it lay ahead).
    if (windowTo_ > windowFrom_) {
        const std::uint64_t begin = (from_ + windowFrom_) / page * page;
        // If the new window starts after the old one, the old pages are released up to the new
        // start (rounded down, so a shared page stays). Otherwise the old window lay ahead, and
        // all its pages go, with the end rounded up.
        const std::uint64_t end = offset > windowFrom_ ? (from_ + std::min(offset, windowTo_)) / page * page
                                                       : (from_ + windowTo_ + page - 1) / page * page;
        if (end > begin) ::madvise(map_ + begin, static_cast<std::size_t>(end - begin), MADV_DONTNEED);
    }
    // Cleared before populating, so a refused window leaves no window and ReadAt falls back to
    // pread.
    windowFrom_ = windowTo_ = 0;
    if (size > 0) {
        // madvise needs a page-aligned start, so the range begins at the page holding `offset` and
        // runs to the window's end.
        const std::uint64_t begin = (from_ + offset) / page * page;
        // Pages the kernel cannot read (the file was shortened, the card was pulled out) would
        // stop the process with SIGBUS when touched: such a window is refused, and the caller
        // reads the file instead, which fails with an error. A kernel without
        // MADV_POPULATE_READ (before 5.14) refuses the advice itself; its pages fault in as
        // they are read.
        if (::madvise(map_ + begin, static_cast<std::size_t>(from_ + offset + size - begin), MADV_POPULATE_READ) != 0 &&
            errno != EINVAL)
            return nullptr;
    }
    // With size 0 the window is empty (from equal to to), which every check treats as no window.
    windowFrom_ = offset;
    windowTo_ = offset + size;
    return data_ + offset;
}

std::size_t MappedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    // The size == 0 return keeps the window test below from matching an empty range when there is
    // no window.
    if (offset >= size_ || size == 0) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    if (offset >= windowFrom_ && offset + n <= windowTo_) {
        std::memcpy(buffer, data_ + offset, n);
        return n;
    }
    // The descriptor counts from the start of the file, so from_ is added back.
    return PreadFully(fd_, from_ + offset, buffer, n);
}

BufferedWriter::~BufferedWriter() { Close(); }

// The buffer's capacity is reserved here once; Write flushes before exceeding it, so buffer_ never
// reallocates and the pieces' pointers into it stay valid.
bool BufferedWriter::Create(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    failed_ = fd_ < 0;
    written_ = reserved_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferBytes);
    pieces_.clear();
    referenced_ = 0;
    return !failed_;
}

// The buffer and pieces are cleared even after a failure; failed_ stays set, so every later write
// is refused.
bool BufferedWriter::Flush() {
    if (fd_ < 0) return false;
    std::vector<iovec> iov;
    iov.reserve(pieces_.size());
    for (const Piece& p : pieces_) iov.push_back({const_cast<std::uint8_t*>(p.data), p.size});
    std::size_t first = 0;
    while (!failed_ && first < iov.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd_, iov.data() + first, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        // Skip what was written; a piece written in part continues from where it stopped.
        while (n > 0 && first < iov.size()) {
            const auto step = static_cast<std::size_t>(std::min<ssize_t>(n, static_cast<ssize_t>(iov[first].iov_len)));
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + step;
            iov[first].iov_len -= step;
            n -= static_cast<ssize_t>(step);
            if (iov[first].iov_len == 0) ++first;
        }
    }
    buffer_.clear();
    pieces_.clear();
    referenced_ = 0;
    return !failed_;
}

bool BufferedWriter::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (size == 0) return true;
    // A flush is due when the bytes would overflow the reserved capacity or the piece list is
    // full.
    if (buffer_.size() + size > kBufferBytes || pieces_.size() >= kMaxPieces) {
        if (!Flush()) return false;
        // After the flush, a payload of at least 1 MiB is written directly rather than through the
        // buffer; return !(failed_ = true) marks the writer failed and returns false.
        if (size >= kBufferBytes) {
            if (!WriteFully(fd_, static_cast<const std::uint8_t*>(data), size)) return !(failed_ = true);
            written_ += size;
            return true;
        }
    }
    const std::size_t at = buffer_.size();
    const auto* src = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), src, src + size);
    // Consecutive buffered bytes extend the last piece.
    if (!pieces_.empty() && pieces_.back().data + pieces_.back().size == buffer_.data() + at)
        pieces_.back().size += size;
    else
        pieces_.push_back({buffer_.data() + at, size});
    written_ += size;
    return true;
}

// The bytes are not copied. referenced_ counts only such bytes and bounds how much caller memory
// is held before a flush.
bool BufferedWriter::WriteRef(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (size == 0) return true;
    if ((pieces_.size() >= kMaxPieces || referenced_ + size > kMaxReferencedBytes) && !Flush()) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!pieces_.empty() && pieces_.back().data + pieces_.back().size == bytes)
        pieces_.back().size += size;
    else
        pieces_.push_back({bytes, size});
    referenced_ += size;
    written_ += size;
    return true;
}

bool BufferedWriter::WriteFileRange(int fd, std::uint64_t offset, std::uint64_t size) {
    // Flushing first puts what is already gathered ahead of the copied range in file order.
    if (fd_ < 0 || failed_ || !Flush()) return false;
    auto from = static_cast<off_t>(offset);
    std::uint64_t left = size;
    while (left > 0) {
        // The source offset is passed explicitly, so fd's own file position is not moved; the
        // output continues at fd_'s position, which the earlier writes advanced.
        const ssize_t n = ::copy_file_range(fd, &from, fd_, nullptr, static_cast<std::size_t>(left), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nothing more in the kernel: the rest goes through a buffer
        left -= static_cast<std::uint64_t>(n);
    }
    std::vector<std::uint8_t> piece;
    // What copy_file_range did not copy, because it failed or stopped early, is read and written
    // here in 1 MiB pieces; a source shorter than the range makes pread come up short, and the
    // writer fails.
    while (left > 0) {
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kBufferBytes)));
        if (PreadFully(fd, static_cast<std::uint64_t>(from), piece.data(), piece.size()) != piece.size() ||
            !WriteFully(fd_, piece.data(), piece.size()))
            return !(failed_ = true);
        from += static_cast<off_t>(piece.size());
        left -= piece.size();
    }
    written_ += size;
    return true;
}

bool BufferedWriter::WriteLE32(std::uint32_t value) {
    std::uint8_t b[4];
    kx::WriteLE32(b, value);
    return Write(b, 4);
}

bool BufferedWriter::PatchLE32(std::uint64_t offset, std::uint32_t value) {
    // The flush comes first because the patched bytes may still be in the buffer, and a later
    // writev would overwrite the patch with the old bytes. pwrite leaves the file position at the
    // end, and an offset beyond what was written marks the writer failed.
    if (offset + 4 > written_ || !Flush()) return !(failed_ = true);
    std::uint8_t b[4];
    kx::WriteLE32(b, value);
    if (::pwrite(fd_, b, 4, static_cast<off_t>(offset)) != 4) failed_ = true;
    return !failed_;
}

void BufferedWriter::Reserve(std::uint64_t size) {
    // Ignored when nothing would grow; a fallocate the file system refuses leaves reserved_ as it
    // was, so nothing needs trimming.
    if (fd_ < 0 || failed_ || size <= reserved_ || size <= written_) return;
    if (::fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0) reserved_ = size;
}

bool BufferedWriter::Close() {
    if (fd_ < 0) return !failed_;
    // Flush's result is not checked here, since a failure sets failed_, which the return reports.
    Flush();
    // fallocate made the file as long as the reservation, so the unwritten tail is cut off.
    if (reserved_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) failed_ = true;
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
}

}  // namespace kx
