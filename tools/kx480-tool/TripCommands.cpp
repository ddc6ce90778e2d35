// kx480-tool events FILE... [--format csv|json]: the G-sensor events of recordings.
// kx480-tool trips FOLDER|FILE... | --card IMAGE: the trips of a source, one line each.

#include "ArgParser.h"
#include "RecordingTelemetry.h"
#include "ToolCommands.h"
#include "card/RecordingSource.h"
#include "core/LanguageTable.h"
#include "trip/Events.h"
#include "trip/SourceTrips.h"

#include <cstdio>
#include <iostream>

namespace kx::tool {

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Peak(double g) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", g);
    return text;
}

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
            continue;
        }
        out += c;
    }
    return out + "\"";
}


}  // namespace

int EventsCommand(const Args& args) {
    ArgParser p(args, {"format"}, {});
    const std::string format = p.value("format").value_or("csv");
    if (!p.ok() || p.positional().empty() || (format != "csv" && format != "json")) {
        std::cerr << "usage: kx480-tool events FILE... [--format csv|json]\n";
        return kExitFailure;
    }
    struct FileEvents {
        std::string name;
        std::vector<trip::Event> events;
    };
    std::vector<FileEvents> all;
    for (const std::string& path : p.positional()) {
        std::string error;
        const auto telemetry = ReadRecordingTelemetry(path, error);
        if (!telemetry) {
            std::cerr << "kx480-tool events: " << path << ": " << error << '\n';
            return kExitUnreadable;
        }
        const std::string name = BaseName(path);
        all.push_back({name, trip::DetectEvents(telemetry->load.gsensor, name.rfind("EVT", 0) == 0)});
    }
    if (format == "csv") {
        std::cout << "file,time_ms,kind,peak_g,axis\n";
        for (const FileEvents& file : all)
            for (const trip::Event& e : file.events)
                std::cout << file.name << ',' << e.timeMs << ',' << trip::EventKindName(e.kind) << ','
                          << (e.kind == trip::EventKind::EventFile ? std::string() : Peak(e.peakG)) << ','
                          << (e.axis ? std::string(1, e.axis) : std::string()) << '\n';
        return kExitOk;
    }
    std::cout << "[";
    const char* sep = "\n";
    for (const FileEvents& file : all) {
        for (const trip::Event& e : file.events) {
            // Built from a char array: GCC 12 at -O3 warns falsely (-Wrestrict) on "\"" + string.
            const char quotedAxis[] = {'"', e.axis, '"', '\0'};
            std::cout << sep << "  {\"file\": " << JsonText(file.name) << ", \"time_ms\": " << e.timeMs
                      << ", \"kind\": \"" << trip::EventKindName(e.kind) << "\", \"peak_g\": "
                      << (e.kind == trip::EventKind::EventFile ? std::string("null") : Peak(e.peakG))
                      << ", \"axis\": " << (e.axis ? std::string(quotedAxis) : std::string("null")) << '}';
            sep = ",\n";
        }
    }
    std::cout << (all.empty() ? "" : "\n") << "]\n";
    return kExitOk;
}

int TripsCommand(const Args& args) {
    ArgParser p(args, {"card", "gap"}, {});
    trip::TripSettings settings;
    if (const auto gap = p.value("gap")) {
        const auto ms = ParseWholeNumber(*gap);
        if (!ms || *ms < 0 || *ms > 3600000) {
            std::cerr << "kx480-tool trips: --gap takes milliseconds (0..3600000)\n"
                         "usage: kx480-tool trips FOLDER|FILE... | trips --card IMAGE [--gap MS]\n";
            return kExitFailure;
        }
        settings.gapMs = static_cast<int>(*ms);
    }
    if (!p.ok() || (p.positional().empty() == !p.value("card"))) {
        std::cerr << "usage: kx480-tool trips FOLDER|FILE... | trips --card IMAGE [--gap MS]\n";
        return kExitFailure;
    }
    TheViewerOptions().languageIndex = 0;
    LoadLanguageLibrary(TheViewerOptions());
    CRecordingSource source;
    for (const char* extension : kRecordingExtensions) source.AddExtension(extension);
    for (const char* folder : {"NORMAL", "INFINITE", "EVENT", "PARKING"}) source.AddFolderName(folder);
    bool loaded = false;
    if (const auto image = p.value("card")) {
        source.SetDiscoveryRoots({"/nonexistent", "/nonexistent", "/dev"});
        source.SetCardImages({{*image, {}}});
        source.DiscoverDrives();
        loaded = source.Drives().front().kind == SourceKind::Card && source.LoadSource(0);
        if (!loaded) {
            std::cerr << "kx480-tool trips: " << *image << " is not a camera card\n";
            return kExitUnreadable;
        }
    } else {
        loaded = source.LoadSource(source.DiscoverDrives() - 1, p.positional(), true);
    }
    PlaylistFill fill;
    if (!loaded || source.FillAll(fill) == 0) {
        std::cerr << "kx480-tool trips: no recordings\n";
        return kExitFailure;
    }
    const std::vector<trip::TripItem> items = trip::TripItemsOfRows(source, fill.rows);
    for (const trip::TripSummary& t : trip::SummariseTrips(items, settings)) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%lld", static_cast<long long>((t.lengthMs + 500) / 1000));
        std::cout << "start=" << trip::CalendarText(t.startSec) << " recordings=" << (t.last - t.first + 1)
                  << " seconds=" << seconds << " first=" << items[t.first].name << " last=" << items[t.last].name
                  << '\n';
    }
    return kExitOk;
}

}  // namespace kx::tool
