#pragma once
// The command line of empacotar, apart from the program entry, so that the
// tests run the same commands.
#include <filesystem>
#include <string>
#include <vector>

namespace zemp {

// `args` without the program name; `distFolder` is what "{dist}" stands for.
// Returns the exit status: 0 done, 1 refused or failed, 2 wrong command line.
int RunCommand(const std::vector<std::string>& args, const std::filesystem::path& distFolder, std::string& out,
               std::string& err);

} // namespace zemp
