#include "RecordingCheck.h"

#include "ArgParser.h"
#include "avi/AviReader.h"
#include "avi/ByteSource.h"

#include <climits>
#include <iostream>

namespace kx::tool {

bool CheckRecordingFile(const std::string& command, const std::string& path) {
    std::string why;
    const auto source = FileByteSource::Open(path, &why);
    if (source && ReadAviFile(*source, why)) return true;
    std::cerr << "kx480-tool " << command << ": " << path << " is not a readable recording ("
              << (why.empty() ? "cannot be read" : why) << ")\n";
    return false;
}

int CheckReportCall(const Args& args) {
    std::string out;
    const Args rest = TakeOutputOption(args, out);
    ArgParser p(rest, {"at", "model"}, {});
    const long long at = ParseWholeNumber(p.value("at").value_or("")).value_or(-1);
    const auto model = ParseWholeNumber(p.value("model").value_or("0"));
    if (!p.ok() || p.positional().size() != 1 || out.empty() || at < 0 || at > INT32_MAX || !model) {
        if (!p.ok()) std::cerr << "kx480-tool report: " << p.error() << '\n';
        std::cerr << "usage: kx480-tool report FILE --at MS -o OUT.pdf [--model N]\n";
        return kExitFailure;
    }
    return CheckRecordingFile("report", p.positional()[0]) ? -1 : kExitUnreadable;
}

}  // namespace kx::tool
