#pragma once
// What a shortcut file holds, read with the shell's own link object.
#include <string>

namespace wintest {

struct TLinkFields {
    bool Loaded = false;  // the file loads as a shell link
    std::string Path, Arguments, Description, WorkingFolder;
};

// Code page 1252 texts; starts the object library for itself.
TLinkFields ReadLinkFile(const std::string& linkFile);

} // namespace wintest
