#pragma once
// The check every command that reads a recording makes before it starts: a file that is not a
// readable recording ends the command with one line and the status kExitUnreadable.

#include "ToolCommands.h"

#include <optional>
#include <string>

namespace kx::tool {

// True when `path` opens and is an AVI recording with a header list (a main header and at
// least one stream header) and a movi list, or starts as an MP4, MOV or Matroska file. Otherwise prints
// "kx480-tool COMMAND: PATH is not a readable recording (why)" on stderr and returns false.
bool CheckRecordingFile(const std::string& command, const std::string& path);

// The report command's arguments.
struct ReportCall {
    std::string path;
    std::string out;
    long long atMs = 0;
    long long model = 0;
    std::string tiles;  // an MBTiles file for the map picture, or empty: online tiles
};
// Reads them; nullopt, with the reason and the usage printed, when they are not a valid call.
std::optional<ReportCall> ParseReportCall(const Args& args);

// The report command's arguments and recording, checked here so that a bad call is told so
// without loading the report module (and Qt). -1 when the command can run; otherwise the exit
// status, the usage or the reason already printed.
int CheckReportCall(const Args& args);

}  // namespace kx::tool
