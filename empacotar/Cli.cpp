#include "Cli.h"

#include "DiscBuilder.h"
#include "Dump.h"
#include "Manifest.h"
#include "Platform.h"

namespace zemp {
namespace {

constexpr const char* kUsage =
    "usage: empacotar build MANIFEST OUTDIR   write the distribution disc described by MANIFEST\n"
    "       empacotar dump FILE.EXE           print the description of a built installer as JSON\n"
    "       empacotar dump-log FILE.und       print an uninstall log as JSON\n";

int Build(const std::string& manifestName, const std::string& outName, const fs::path& dist, std::string& out,
          std::string& err) {
    const fs::path manifestPath = PathFromUtf8(manifestName);
    std::error_code ec;
    const auto text = fs::is_regular_file(manifestPath, ec) ? ReadWholeFile(manifestPath) : std::nullopt;
    if (!text) {
        err = manifestName + ": cannot read the manifest\n";
        return 1;
    }
    TManifest manifest;
    TDiscPlan plan;
    std::string error;
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (!ParseManifest(view, manifestName, manifest, error) ||
        !PlanDisc(manifest, manifestPath.parent_path(), dist, plan, error) ||
        !WriteDisc(manifest, plan, PathFromUtf8(outName), error)) {
        err = error + "\n";
        return 1;
    }
    if (!error.empty()) err = "warning: " + error + "\n";
    out = "disc written to " + outName + ": " + std::to_string(plan.Files.size()) + " files, " +
          std::to_string(plan.Description.RequiredBytes) + " bytes to install\n";
    return 0;
}

int Dump(const std::string& fileName, bool log, std::string& out, std::string& err) {
    const fs::path path = PathFromUtf8(fileName);
    std::error_code ec;
    const auto bytes = fs::is_regular_file(path, ec) ? ReadWholeFile(path) : std::nullopt;
    if (!bytes) {
        err = fileName + ": cannot read the file\n";
        return 1;
    }
    std::string error;
    if (!(log ? DumpUninstallLog(*bytes, out, error) : DumpDescription(*bytes, out, error))) {
        out.clear();
        err = fileName + ": " + (log ? error : "no sound package description: " + error) + "\n";
        return 1;
    }
    return 0;
}

} // namespace

int RunCommand(const std::vector<std::string>& args, const fs::path& distFolder, std::string& out, std::string& err) {
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2], distFolder, out, err);
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1], false, out, err);
    if (args.size() == 2 && args[0] == "dump-log") return Dump(args[1], true, out, err);
    err = kUsage;
    return 2;
}

} // namespace zemp
