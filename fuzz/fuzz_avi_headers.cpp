// RIFF/AVI headers: any bytes must give a clean answer, and what is reported lies in the file.
#include "avi/AviReader.h"
#include "avi/OdmlIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    kx::MemoryByteSource source(data, size);
    std::string error;
    const auto info = kx::ReadAviFile(source, error);
    if (!info) return 0;
    // Aborting makes the fuzzer report the input; every reported position must lie inside the
    // input bytes.
    if (info->moviEnd > size || info->streams.size() > kx::kMaxStreams) std::abort();
    // Each index entry takes 16 bytes. The widening to 64 bits keeps entries*16 from wrapping.
    if (info->indexOffset && *info->indexOffset + std::uint64_t{info->indexEntries} * 16 > size) std::abort();
    for (const auto& list : info->moviLists)
        if (list.end > size || list.fourccOffset > size) std::abort();
    for (int s = 0; s < static_cast<int>(info->streams.size()); ++s) {
        const auto chunks = kx::ReadOdmlStreamIndex(source, *info, s);
        if (!chunks) continue;
        // Each chunk's 8-byte header plus its data must end inside the input.
        for (const auto& c : *chunks)
            if (c.offset + 8 + c.size > size) std::abort();
    }
    return 0;
}
