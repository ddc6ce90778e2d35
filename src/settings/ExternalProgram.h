#pragma once
// Running the file system tools (mkfs.fat, mtools, umount) without a shell: arguments are
// passed as they are, so names with blanks or quotes need no escaping.

#include <string>
#include <vector>

namespace kx::settings {

// The full path of `name` on PATH, then in /usr/sbin and /sbin (where mkfs.fat lives but a
// user's PATH often does not look); empty when there is none.
std::string FindProgram(const std::string& name);

// How mtools treat a FAT volume whose geometry they find odd. Cards formatted by cameras and
// other devices often are, so their files are read with the check skipped; a volume the
// format has just made must pass it, as every other FAT driver will check it.
enum class FatCheck {
    Skip,    // MTOOLS_SKIP_CHECK=1
    Strict,  // MTOOLS_SKIP_CHECK removed from the environment
};

// Runs argv[0] (looked up with FindProgram) with the rest as its arguments, stdin from
// /dev/null and MTOOLS_SKIP_CHECK set as `check` says. Standard output and error go to
// `output` when given and are dropped otherwise. The exit status; -1 when the program cannot
// be found or started, or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, FatCheck check = FatCheck::Skip);

}  // namespace kx::settings
