#pragma once
// The scan command: a first manifest for a staged folder, so that an author
// goes from a folder to a disc in two commands:
//
//   empacotar scan app > app.manifest
//   empacotar build app.manifest disco
//
// The manifest is commented for the author, names the folder as the one group
// (Source as given, so it is meant to lie in the current folder), offers a
// shortcut for every program at the top of the folder and one for the
// uninstaller. Every value it writes is one the build accepts.
#include <string>
#include <vector>

namespace zemp {

// `args` are the words after "scan": FOLDER [--name NAME] [--group GROUP]
// [--base BASEFOLDER], each option also as --name=NAME. Writes the UTF-8
// manifest to `out`. Returns 0 done, 1 failed (the folder is missing or
// unreadable, or a name cannot be written; the message is in `err`), 2 wrong
// command line (a usage line in `err`).
int RunScan(const std::vector<std::string>& args, std::string& out, std::string& err);

} // namespace zemp
