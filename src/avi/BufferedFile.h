#pragma once
// Sequential file reading and writing through one large buffer, so that streaming a recording
// chunk by chunk costs a system call per megabyte rather than per chunk.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kx {

class BufferedReader {
public:
    BufferedReader() = default;
    ~BufferedReader();
    BufferedReader(const BufferedReader&) = delete;
    BufferedReader& operator=(const BufferedReader&) = delete;

    bool Open(const std::string& path);
    std::uint64_t Size() const { return size_; }
    std::uint64_t Position() const { return position_; }
    // Moves to an absolute position (not past the end).
    bool Seek(std::uint64_t position);
    // Reads up to `size` bytes; returns how many were read.
    std::size_t Read(void* buffer, std::size_t size);
    // Reads exactly `size` bytes; false (position unspecified) when fewer are there.
    bool ReadExact(void* buffer, std::size_t size) { return Read(buffer, size) == size; }
    // Reads at an absolute position without moving the sequential position.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;     // logical position
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::vector<std::uint8_t> buffer_;
};

// A file mapped into memory for reading, so that its bytes can be handed on without copying.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file from byte `from` on: offsets, Size and Data count from there.
    bool Open(const std::string& path, std::uint64_t from = 0);
    void Close();
    std::uint64_t Size() const { return size_; }
    const std::uint8_t* Data() const { return data_; }
    // Exact-or-less copy at `offset`, like a read. Outside the window (see Window) it reads the
    // file, not the mapping: a walk that looks at a few bytes of each chunk then maps no pages
    // in. Inside the window it copies from the mapped pages, without a system call.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    // Maps in the pages of [offset, offset + size) at once (one system call instead of a page
    // fault every few pages) and returns its bytes (valid while the file is open). The pages
    // of the previous window before the new one leave the process's memory, so its bytes are
    // best written before the window moves on (else they fault in again). Null when the range
    // is not in the file, or its pages cannot be read (see ReadAt for the bytes then).
    const std::uint8_t* Window(std::uint64_t offset, std::size_t size);
    // The bytes before `offset` are done with for now: their pages leave the process's memory
    // (a later read maps them again from the page cache). Called as a walk goes, it keeps the
    // memory of a pass over a file of any size to a few tens of megabytes. Pages from the
    // window's start on stay.
    void DoneBefore(std::uint64_t offset);

private:
    int fd_ = -1;
    std::uint8_t* map_ = nullptr;  // the whole file
    std::uint64_t mapSize_ = 0;
    std::uint64_t from_ = 0;
    const std::uint8_t* data_ = nullptr;  // map_ + from_
    std::uint64_t size_ = 0;
    std::uint64_t releasedTo_ = 0;  // pages before this offset were given back
    std::uint64_t windowFrom_ = 0;  // the window's bytes, mapped in (empty: none)
    std::uint64_t windowTo_ = 0;
};

// Writes through one buffer, and can also write bytes that stay where they are (WriteRef):
// those are gathered with the buffered ones and written by one writev, saving a copy.
class BufferedWriter {
public:
    // Bytes referenced by WriteRef before they are written.
    static constexpr std::size_t kMaxReferencedBytes = 8 << 20;

    BufferedWriter() = default;
    ~BufferedWriter();
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Creates or truncates the file.
    bool Create(const std::string& path);
    bool Write(const void* data, std::size_t size);
    // Writes `size` bytes that must stay valid and unchanged until the next Flush (done by
    // PatchLE32, WriteFileRange, Close, or when enough is gathered). Referenced bytes that
    // follow the previous piece in memory extend it: one piece for a run of a mapped file.
    bool WriteRef(const void* data, std::size_t size);
    bool WriteLE32(std::uint32_t value);
    // Appends `size` bytes of the file `fd` from `offset` on, copied inside the kernel (read
    // and written through a buffer where the file systems cannot do that).
    bool WriteFileRange(int fd, std::uint64_t offset, std::uint64_t size);
    // Allocates the file's blocks up to `size` bytes at once (where the file system can), so
    // that the writes that follow need not reserve them a block at a time. The file is cut
    // back to what was written when it is closed.
    void Reserve(std::uint64_t size);
    // Overwrites 4 bytes at an absolute position already written.
    bool PatchLE32(std::uint64_t offset, std::uint32_t value);
    std::uint64_t Position() const { return written_; }
    // Flushes and closes; false when anything failed since Create.
    bool Close();
    bool Failed() const { return failed_; }
    // Writes what is gathered; afterwards nothing referenced by WriteRef is needed any more.
    bool Flush();

private:
    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t reserved_ = 0;
    std::vector<std::uint8_t> buffer_;  // never grows past its reserved size, so pieces stay put
    struct Piece {
        const std::uint8_t* data;
        std::size_t size;
    };
    std::vector<Piece> pieces_;  // in file order: parts of buffer_ and referenced bytes
    std::size_t referenced_ = 0;
};

}  // namespace kx
