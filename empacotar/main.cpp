// Program entry of empacotar, the authoring tool: arguments to UTF-8, the
// command, and its output. Nothing thrown leaves here.
#include <exception>
#include <string>
#include <vector>

#include "Cli.h"
#include "Platform.h"

namespace {

int Run(const std::vector<std::string>& args) {
    std::string out, err;
    int status;
    try {
        status = zemp::RunCommand(args, zemp::ExecutableFolder(), out, err);
    } catch (const std::exception& e) {
        out.clear();
        err = std::string("empacotar: unexpected failure: ") + e.what() + "\n";
        status = 1;
    }
    if (!out.empty()) zemp::WriteOutput(1, out);
    if (!err.empty()) zemp::WriteOutput(2, err);
    return status;
}

} // namespace

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(zemp::Utf8FromPath(std::filesystem::path(argv[i])));
    return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
