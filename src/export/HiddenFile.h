#pragma once
// A file made under a hidden name beside the file it will become ("." NAME ".part-" and a
// number), so that a clip's files appear under their names only when they are complete.
// Unlike mkstemp's files it gets the permissions the user's umask gives new files.

#include <string>

namespace kx::clip {

// Opens a new hidden file for writing beside `target`: the descriptor, with its name in
// `path`; -1 with `error` set when the folder cannot be written.
int CreateHiddenBeside(const std::string& target, std::string& path, std::string& error);

}  // namespace kx::clip
