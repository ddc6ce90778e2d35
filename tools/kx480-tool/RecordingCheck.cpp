#include "RecordingCheck.h"

#include "ArgParser.h"
#include "avi/AviReader.h"
#include "avi/ByteSource.h"

#include <climits>
#include <cstring>
#include <iostream>

namespace kx::tool {

namespace {

// The start of an ISO media file (MP4, MOV: a known box type at offset 4) or of a Matroska file
// (the EBML magic): the player reads those through libavformat, which decides the rest.
bool LooksLikeContainer(const ByteSource& source) {
    std::uint8_t head[8] = {};
    if (!source.ReadExact(0, head, sizeof head)) return false;
    if (std::memcmp(head, "\x1A\x45\xDF\xA3", 4) == 0) return true;
    for (const char* box : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"})
        if (std::memcmp(head + 4, box, 4) == 0) return true;
    return false;
}

}  // namespace

bool CheckRecordingFile(const std::string& command, const std::string& path) {
    std::string why;
    const auto source = FileByteSource::Open(path, &why);
    if (source && LooksLikeContainer(*source)) return true;
    if (source && ReadAviFile(*source, why)) return true;
    std::cerr << "kx480-tool " << command << ": " << path << " is not a readable recording ("
              << (why.empty() ? "cannot be read" : why) << ")\n";
    return false;
}

std::optional<ReportCall> ParseReportCall(const Args& args) {
    ReportCall call;
    const Args rest = TakeOutputOption(args, call.out);
    ArgParser p(rest, {"at", "model", "tiles"}, {});
    call.atMs = ParseWholeNumber(p.value("at").value_or("")).value_or(-1);
    const auto model = ParseWholeNumber(p.value("model").value_or("0"));
    if (!p.ok() || p.positional().size() != 1 || call.out.empty() || call.atMs < 0 || call.atMs > INT32_MAX || !model) {
        if (!p.ok()) std::cerr << "kx480-tool report: " << p.error() << '\n';
        std::cerr << "usage: kx480-tool report FILE --at MS -o OUT.pdf [--model N] [--tiles FILE.mbtiles]\n";
        return std::nullopt;
    }
    call.path = p.positional()[0];
    call.model = *model;
    call.tiles = p.value("tiles").value_or("");
    return call;
}

int CheckReportCall(const Args& args) {
    const auto call = ParseReportCall(args);
    if (!call) return kExitFailure;
    return CheckRecordingFile("report", call->path) ? -1 : kExitUnreadable;
}

}  // namespace kx::tool
