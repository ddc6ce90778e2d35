#include "export/TrackFiles.h"

#include "telemetry/TelemetryLookup.h"

#include <cstdio>

namespace kx::clip {

namespace {

std::string Fixed(double v, int decimals = 6) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

bool UsableFix(const ClipRecord& r) { return r.gps && r.gps->valid; }

}  // namespace

std::string GpxText(const std::vector<ClipRecord>& records, const std::string& name) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"KX480 Viewer\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <trk>\n    <name>" + XmlText(name) + "</name>\n    <trkseg>\n";
    for (const ClipRecord& r : records) {
        if (!UsableFix(r)) continue;
        out += "      <trkpt lat=\"" + Fixed(NmeaToDegrees(r.gps->latitude)) + "\" lon=\"" +
               Fixed(NmeaToDegrees(r.gps->longitude)) + "\"><time>" + FixUtcText(*r.gps) + "</time></trkpt>\n";
    }
    return out + "    </trkseg>\n  </trk>\n</gpx>\n";
}

std::string KmlText(const std::vector<ClipRecord>& records, const std::string& name) {
    std::string when;
    std::string coords;
    for (const ClipRecord& r : records) {
        if (!UsableFix(r)) continue;
        when += "        <when>" + FixUtcText(*r.gps) + "</when>\n";
        coords += "        <gx:coord>" + Fixed(NmeaToDegrees(r.gps->longitude)) + " " +
                  Fixed(NmeaToDegrees(r.gps->latitude)) + " 0</gx:coord>\n";
    }
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
        "  <Document>\n    <name>" + XmlText(name) + "</name>\n";
    if (!when.empty())
        out += "    <Placemark>\n      <name>" + XmlText(name) + "</name>\n      <gx:Track>\n" + when + coords +
               "      </gx:Track>\n    </Placemark>\n";
    return out + "  </Document>\n</kml>\n";
}

std::string CsvText(const std::vector<ClipRecord>& records) {
    std::string out = "time_ms,type,valid,latitude,longitude,speed_kmh,course,x_g,y_g,z_g\n";
    for (const ClipRecord& r : records) {
        out += std::to_string(static_cast<long long>(r.clipMs + 0.5)) + ',';
        if (r.gps) {
            out += "G," + std::to_string(r.gps->valid) + ',' + Fixed(NmeaToDegrees(r.gps->latitude)) + ',' +
                   Fixed(NmeaToDegrees(r.gps->longitude)) + ',' + Fixed(r.gps->speed) + ',' + Fixed(r.gps->course) +
                   ",,,\n";
        } else if (r.gsensor) {
            out += "M,,,,,," + Fixed(r.gsensor->x * kGPerUnit) + ',' + Fixed(r.gsensor->y * kGPerUnit) + ',' +
                   Fixed(r.gsensor->z * kGPerUnit) + '\n';
        }
    }
    return out;
}

}  // namespace kx::clip
