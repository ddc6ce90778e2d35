// kx480-tool export FILE... --from MS --to MS [--layout front|rear|side|inset] [--overlay]
// [--no-sound] -o OUT.mp4 [--gpx OUT.gpx] [--kml OUT.kml] [--csv OUT.csv]: an evidence clip of
// a range of the files' joint timeline, and its track files. Prints the files written.

#include "ArgParser.h"
#include "RecordingCheck.h"
#include "ToolCommands.h"
#include "export/ExportClip.h"

#include <iostream>

extern "C" {
#include <libavutil/log.h>
}

namespace kx::tool {

namespace {

constexpr const char* kUsage =
    "usage: kx480-tool export FILE... --from MS --to MS [--layout front|rear|side|inset] [--overlay] [--no-sound]\n"
    "                         -o OUT.mp4 [--gpx OUT.gpx] [--kml OUT.kml] [--csv OUT.csv]\n"
    "times in milliseconds on the files' joint timeline, in the order given\n";

int Usage(const std::string& why) {
    if (!why.empty()) std::cerr << "kx480-tool export: " << why << '\n';
    std::cerr << kUsage;
    return kExitFailure;
}

}  // namespace

int ExportCommand(const Args& args) {
    std::string out;
    const Args rest = TakeOutputOption(args, out);
    ArgParser p(rest, {"from", "to", "layout", "gpx", "kml", "csv"}, {"overlay", "no-sound"});
    if (!p.ok()) return Usage(p.error());
    clip::ClipRequest request;
    const auto from = ParseWholeNumber(p.value("from").value_or(""));
    const auto to = ParseWholeNumber(p.value("to").value_or(""));
    if (!from || !to || *from < 0 || *to <= *from) return Usage("--from and --to take milliseconds, --to after --from");
    if (!clip::ParseLayout(p.value("layout").value_or("front"), request.layout))
        return Usage("--layout takes front, rear, side or inset");
    if (p.positional().empty() || out.empty()) return Usage("");
    for (const std::string& path : p.positional())
        if (!CheckRecordingFile("export", path)) return kExitUnreadable;
    request.recordings = p.positional();
    request.fromMs = *from;
    request.toMs = *to;
    request.overlay = p.flag("overlay");
    request.sound = !p.flag("no-sound");
    request.output = out;
    request.gpx = p.value("gpx").value_or("");
    request.kml = p.value("kml").value_or("");
    request.csv = p.value("csv").value_or("");

    av_log_set_level(AV_LOG_ERROR);
    const clip::ClipResult result = clip::ExportClip(request);
    if (!result.warning.empty()) std::cerr << "kx480-tool export: " << result.warning << '\n';
    switch (result.status) {
    case clip::ClipStatus::Ok: break;
    case clip::ClipStatus::Unreadable:
        std::cerr << "kx480-tool export: " << result.error << '\n';
        return kExitUnreadable;
    case clip::ClipStatus::BadRequest: return Usage(result.error);
    case clip::ClipStatus::Cancelled:
    case clip::ClipStatus::Failed:
        std::cerr << "kx480-tool export: " << result.error << '\n';
        return kExitFailure;
    }
    for (const std::string& file : result.written) std::cout << file << '\n';
    return kExitOk;
}

}  // namespace kx::tool
