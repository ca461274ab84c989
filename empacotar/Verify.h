#pragma once
// The verify command: whether a disc folder still holds what its installer's
// description says: every file record on the disc where the installer will
// read it (the disc root for the first folder of every group, otherwise the
// disc folder of the folder text), a regular file of the recorded size and
// date; every folder record's disc folder; and the references of the header
// and the shortcut records naming files of the package.
#include <string>

namespace zemp {

// `disc` is the disc folder (UTF-8). Returns 0 when the disc matches, with one
// line "disc DISC verified: N files, B bytes" in `out` (after notes on files
// the description does not name, which do not fail it); 1 when it does not,
// with every difference in `out`, one a line in description order, and the
// count in `err`; 1 too, with the reason in `err`, when the folder holds no
// installer carrying a description.
int RunVerify(const std::string& disc, std::string& out, std::string& err);

} // namespace zemp
