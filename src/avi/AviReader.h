#pragma once
// Reads the structure of an AVI recording: the main header, the stream lists, where the movi
// list and the index lie. Every size read from the file is checked against the file, so a
// damaged or hostile file gives an error, never a read outside it or an unbounded allocation.

#include "avi/AviFormat.h"
#include "avi/ByteSource.h"

#include <optional>
#include <string>
#include <vector>

namespace kx {

// An entry of an OpenDML super index ("indx"): where one standard index chunk ("ix##") of
// the stream lies and how many of its time units that chunk covers.
struct AviIndexChunkRef {
    std::uint64_t offset = 0;  // of the "ix##" chunk header
    std::uint32_t size = 0;
    std::uint32_t duration = 0;
};

struct AviStreamInfo {
    AviStreamHeader header;
    std::vector<std::uint8_t> format;  // "strf" data (at most kMaxStreamFormatBytes)
    std::vector<AviIndexChunkRef> superIndex;  // OpenDML; empty without one
};

// One RIFF part's movi list: the first part ("RIFF AVI ") and, in an OpenDML file, each
// further part ("RIFF AVIX").
struct AviMoviList {
    std::uint64_t fourccOffset = 0;  // the "movi" identifier
    std::uint64_t end = 0;           // end of the list's data within the file
};

struct AviFileInfo {
    std::uint64_t fileSize = 0;
    std::uint32_t riffSize = 0;           // 0 in a recording cut off by power loss
    std::uint32_t headerListSize = 0;     // size field of LIST hdrl
    AviMainHeader main;
    std::vector<AviStreamInfo> streams;
    std::uint64_t moviListOffset = 0;     // the "LIST" of the movi list
    std::uint64_t moviFourccOffset = 0;   // the "movi" identifier; index offsets count from it
    std::uint64_t moviEnd = 0;            // end of the movi data within the file
    std::optional<std::uint64_t> indexOffset;  // first idx1 entry
    std::uint32_t indexEntries = 0;
    // Every part's movi list in file order, the first part's (the one above) first.
    std::vector<AviMoviList> moviLists;
    std::optional<std::uint32_t> odmlTotalFrames;  // "dmlh" of an OpenDML header

    bool Unfinished() const { return riffSize == 0; }
    // The stream whose header type is "txts", or -1.
    int TextStream() const;
    // Number of video streams ("vids").
    int VideoStreams() const;
    // Milliseconds of stream-00 frame k: k x 1000 x scale / rate.
    std::uint32_t VideoFrameTimeMs(std::uint64_t k) const;
};

inline constexpr std::size_t kMaxStreamFormatBytes = 1 << 16;
inline constexpr std::size_t kMaxStreams = 64;
inline constexpr std::size_t kMaxSuperIndexEntries = 1 << 16;
inline constexpr std::size_t kMaxMoviLists = 1 << 16;

// Reads the headers of the AVI file in `source`. nullopt with `error` set when the file is
// not a readable AVI recording.
std::optional<AviFileInfo> ReadAviFile(const ByteSource& source, std::string& error);

}  // namespace kx
