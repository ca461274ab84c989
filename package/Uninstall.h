#pragma once
// The uninstaller's removal run: the package's files, its folders and the
// folder levels made to hold them, the shortcuts with their folders and the
// program group levels, the entry in the list of installed programs and the
// package's registry keys, in that order, with a phase line and progress.
// It removes only what the log names, never a folder that is not empty, a
// key that has subkeys or a file changed since installation; what stays is
// listed for the failure summary, whose retry decisions live here too.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FailList.h"
#include "InstallFiles.h"
#include "Registry.h"
#include "UninstallLog.h"

namespace zpkg {

// The uninstaller's folder header; the other headers are the installer's
// (CopyEngine.h), whose own folder header reads differently.
extern const char* const kUninsFoldersHeader;

// The phase line, in the order the run shows it.
extern const char* const kStatusFiles;
extern const char* const kStatusFolders;
extern const char* const kStatusHostFolders;
extern const char* const kStatusLinks;
extern const char* const kStatusLinkFolders;
extern const char* const kStatusRegistry;

// The main window as the run sees it.
class IUninstallUi {
public:
    virtual ~IUninstallUi() = default;
    // The phase line.
    virtual void SetStatus(const std::string& text) = 0;
    // The object being handled and the byte figures ("%.0n bytes processados
    // de %.0n bytes a processar", the bar at ProgressPercent); then repaints
    // and lets pending window messages run.
    virtual void ShowProgress(const std::string& currentObject, double bytesDone, double bytesToDo) = 0;
    // The hourglass while the run removes; false restores the normal cursor.
    virtual void SetBusy(bool busy) = 0;
};

// The progress bar's position 0..100, rounded to the nearest (half to even);
// nullopt when there is nothing to do and the bar stays as it is.
std::optional<int> ProgressPercent(double bytesDone, double bytesToDo);

class TUninstallRun {
public:
    TUninstallRun(const TLoadedLog& log, IInstallFiles& files, IRegistry& registry, IUninstallUi& ui);

    // The whole run; a new run starts with an empty list.
    void Uninstall();

    // Headers and items in order of discovery, every empty header dropped:
    // empty when everything named by the log is gone. The summary empties
    // the lines it deletes again.
    const std::vector<TFailLine>& FailList() const { return lines_; }
    std::vector<TFailLine>& FailList() { return lines_; }

    // Sum of the sizes of the file entries visited.
    double BytesDone() const { return bytesDone_; }

private:
    void Progress(const std::string& currentObject);
    void RemoveFolder(const std::string& path);
    void RemoveFiles();
    void RemoveFolders();
    void RemoveShortcuts();
    void RemoveRegistry();

    const TLoadedLog& log_;
    IInstallFiles& files_;
    IRegistry& registry_;
    IUninstallUi& ui_;
    TFailList fails_;
    std::vector<TFailLine> lines_;
    double bytesDone_ = 0;
};

// The before-removal program of the log's reference "g,f,i": group g's base
// folder, folder f's text and the name of file i of that folder. nullopt
// when the reference is not three whole numbers or names a group, folder or
// file that the log lacks: then nothing may be removed.
std::optional<std::string> PreRemovalPath(const TLoadedLog& log);

// Retrying from the failure summary.

// Catalogue questions: delete this folder with its content? this file?
constexpr unsigned kAskDeleteFolder = 42;
constexpr unsigned kAskDeleteFile = 43;

// The entries of a folder, "." and ".." allowed; nullopt when it cannot be
// searched.
class IFolderListing {
public:
    virtual ~IFolderListing() = default;
    virtual std::optional<std::vector<TEntryInfo>> List(const std::string& folder) = 0;
};

// Asks catalogue message `number` about `path`; true for Yes.
using TAskYes = std::function<bool(unsigned number, const std::string& path)>;

// True when no file of that path exists, or when clearing its read-only
// attribute and deleting it both succeeded. The date is not looked at: the
// person asked for it.
bool DeleteOneFile(IInstallFiles& files, const std::string& path);

// Deletes a folder with its content, asking about each subfolder and file
// first (a subfolder answered Yes is handled the same way). True when
// nothing of that path exists or the folder itself was removed; false when
// anything refused, failed or was kept by a No.
bool DeleteFolderTree(IInstallFiles& files, IFolderListing& listing, const std::string& path, const TAskYes& ask);

// Tries the selected lines that carry something to retry, first to last;
// each one deleted loses its data and its text becomes empty. Returns those
// rows.
std::vector<std::size_t> RetryFailLines(std::vector<TFailLine>& lines, const std::function<bool(std::size_t)>& isSelected,
                                        IInstallFiles& files, IFolderListing& listing, const TAskYes& ask);

} // namespace zpkg
