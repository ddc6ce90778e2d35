#pragma once
// Rebuilding a card recording that cannot be played as it is, from two work files: the header
// work file (the RIFF header and the whole header list) and the movi work file (everything
// after it).
//
// - A recording cut off by power loss (RIFF size 0) is repaired: its intact chunks are kept,
//   the frame counts, stream lengths, sizes and the index are rebuilt. The first damaged or
//   cut chunk ends it.
// - A recording of the two-stream shape (video and text, no sound) gets a silent sound stream
//   as stream 01, its text stream renumbered 02, with one 0.1 s silent chunk for each 100 ms of
//   video. A cut-off recording of that shape gets the silence during its repair.
//
// Everything streams through fixed buffers, whatever the sizes of the header list, the chunks
// and the index.

#include "avi/AviFormat.h"
#include "avi/BufferedFile.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx {

// Where the fields that a rebuild patches lie in the header work file.
struct HeaderLayout {
    struct Stream {
        std::uint64_t listOffset = 0;  // "LIST" of the stream list
        std::uint32_t listSize = 0;
        std::uint64_t headerOffset = 0;  // "strh" data
        AviStreamHeader header;
    };
    std::uint32_t riffSize = 0;        // of the first RIFF part; 0 while the camera records
    std::uint32_t headerListSize = 0;  // S
    std::uint64_t end = 0;             // 20 + S, within the file
    std::uint64_t mainHeaderOffset = 0;  // "avih" data
    std::vector<Stream> streams;
    // OpenDML: the streams' super indexes ("indx") and the total frame count in "dmlh".
    std::vector<std::uint64_t> superIndexOffsets;  // chunk headers
    std::uint64_t odmlFramesOffset = 0;            // 0: none
};

// What a walk of the movi list found: the intact chunks, up to the first damaged or cut one.
// An OpenDML recording whose first RIFF part was closed goes on in further parts ("RIFF AVIX",
// each with its movi list); the walk goes through all of them, past their standard index
// chunks ("ix##"), so the intact chunks lie in several ranges of the movi work file.
struct MoviWalk {
    struct Range {
        std::uint64_t from = 0, to = 0;
    };
    std::uint64_t chunksStart = 0;  // first chunk header in the movi work file
    std::uint64_t chunksEnd = 0;    // where the walk stopped
    std::vector<Range> ranges;      // the intact chunks, in file order
    std::uint64_t dataBytes = 0;    // D: bytes of intact chunks (headers, data, pads)
    std::uint32_t chunks = 0;
    std::vector<std::uint32_t> streamChunks;  // per stream number
    std::vector<std::uint64_t> streamBytes;
};

// The state of one rebuild.
struct RebuildJob {
    BufferedReader header;
    MappedFile movi;
    BufferedWriter target;
    BufferedWriter index;  // entries are streamed to a work file beside the target
    std::string targetPath;
    std::string indexPath;
    bool addSilence = false;
    HeaderLayout layout;
    MoviWalk walk;
    std::uint32_t indexEntries = 0;
    std::string error;
    const std::atomic<bool>* cancel = nullptr;  // set: the copy stops at the next chunk
    std::string moviPath;        // the movi work file, and where its bytes start in it
    std::uint64_t moviFrom = 0;
};

// The error a cancelled rebuild ends with.
inline constexpr char kRebuildCancelled[] = "cancelled";

// Opens the three files and rebuilds: silence only when `riffSize` is not 0, a repair
// otherwise. False when the target could not be made or `cancel` was set on the way; the
// partial target is removed and `error` (if given) says why (kRebuildCancelled when cancelled).
// `moviFrom`: where the bytes after the header list start in `moviPath` (0 for a movi work
// file; the header list's end when the recording itself, on disk, stands in for it).
bool RebuildRecording(const std::string& headerPath, const std::string& moviPath, const std::string& targetPath,
                      bool addSilence, std::uint32_t riffSize, std::string* error = nullptr,
                      const std::atomic<bool>* cancel = nullptr, std::uint64_t moviFrom = 0);

// Repairs a cut-off recording (no silence to add) that already stands whole in `targetPath`,
// as it was read, with the header work file beside it: the header list is patched, the movi
// list ends after its last intact chunk and the index follows it. The data are not copied
// again, and the bytes come out as RebuildRecording writes them. NotInPlace when the file
// needs more than that (chunks to move: a movi list that does not follow the header list, a
// stream to leave out, a missing pad byte before the last chunk); the target is then as it
// was. Failed, with `error` (kRebuildCancelled when cancelled), when it cannot be repaired.
enum class InPlaceRepair { Done, NotInPlace, Failed };
InPlaceRepair RepairInPlace(const std::string& headerPath, const std::string& targetPath, std::string* error = nullptr,
                            const std::atomic<bool>* cancel = nullptr);

// Walks the movi list of job.movi into job.walk; returns D, the bytes of intact chunks (0 for
// none).
std::uint64_t WalkMovi(RebuildJob& job);

// Writes the repaired recording (after WalkMovi).
bool Repair(RebuildJob& job);

// Writes a complete two-stream recording with a silent stream added; `riffSize` is the
// recording's RIFF size.
bool AddSilence(RebuildJob& job, std::uint32_t riffSize);

// Reads the header list of job.header into job.layout.
bool ReadHeaderLayout(RebuildJob& job);

}  // namespace kx
