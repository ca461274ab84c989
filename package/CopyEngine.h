#pragma once
// The installation run: the destination questions, the missing levels of the
// base folders, the package folders, and the copy of every file with the
// overwrite questions, progress and cancel; on cancel or failure what the run
// made is removed again. The run records in the model what it created.
#include <cstdint>
#include <string>
#include <vector>

#include "FailList.h"
#include "InstallFiles.h"
#include "InstallRecord.h"
#include "Model.h"
#include "Registry.h"

namespace zpkg {

enum class TRunCursor { Normal, AppStart, HourGlass };

// What the run asks of the person in front of it; the shell answers with
// the real windows, a test with a table.
class ICopyUi {
public:
    virtual ~ICopyUi() = default;
    // A catalogue message; returns the button pressed (kAnswerYes, ...).
    virtual int Ask(unsigned number, const std::string& arg) = 0;
    // The overwrite prompt: 0..6 as its choices, anything else when closed otherwise.
    virtual int AskOverwrite(const std::string& existingPath, const std::string& newName, std::uint32_t newDate) = 0;
    // The drive of the folder selected in the tree ("c:"), for a destination typed without one.
    virtual std::string SelectedDrive() = 0;
    // Writes a completed destination back where the user typed it.
    virtual void ShowDestination(const std::string& destination) = 0;
    // "%.0n" in the user's locale.
    virtual std::string FormatKilobytes(double kilobytes) = 0;
    // The mouse cursor: the busy arrow while the run asks and copies, the
    // hourglass while it removes what it made.
    virtual void SetCursor(TRunCursor cursor) = 0;
    virtual void OpenProgress(std::int32_t bytesToDo) = 0;
    virtual void Progress(const std::string& file, const std::string& folder, double bytesDone) = 0;
    // Closes the progress window; `success` when every file was handled.
    virtual void CloseProgress(bool success) = 0;
    // Lets pending messages run: the Cancel button acts here.
    virtual void LetMessagesRun() = 0;
    // The summary of what could not be removed.
    virtual void ShowFailures(const std::vector<std::string>& lines) = 0;
    // One action of the run, for the text log of an unattended run.
    virtual void Note(const std::string&) {}
};

enum class TRunOutcome {
    Declined,   // a destination question was answered No: nothing made
    Cancelled,  // cancelled or failed: what was made has been removed
    Completed,  // every file handled
};

// Headers of the failure list.
extern const char* const kFailFilesHeader;
extern const char* const kFailFoldersHeader;
extern const char* const kFailLinksHeader;
extern const char* const kFailLinkFoldersHeader;
extern const char* const kFailRegistryHeader;

class TCopyRun {
public:
    TCopyRun(TPackageRecord& rec, TGroupList& groups, IInstallFiles& files, ICopyUi& ui, std::string sourceRoot);

    // The whole run from the edit box's text.
    TRunOutcome Run(const std::string& destinationText);
    // The copy's block: 4096 bytes, so that Cancel acts between blocks; a run
    // without a window has no Cancel button and may copy in larger ones.
    void SetBlockSize(int bytes);

    // Set by the progress window's Cancel button (and by the run itself).
    std::uint8_t CancelFlag = 0;
    std::string DestRoot;

    // Creates the missing levels of a folder path; counts them in `created`.
    // Returns the folder that could not be created, or "" on success.
    std::string CreateLevels(const std::string& path, std::uint8_t& created);

    // Deletes the files and folders this run made and shows what stayed:
    // after a cancelled or failed copy, when nothing else exists yet.
    void DeleteUnpacked();
    // The same after the steps that follow a complete copy: also the
    // shortcuts, their folders and the program group folder levels in `made`,
    // and, with a registry, the uninstall entry made in this run and the
    // levels of the package keys created in this run (only when the values
    // were written).
    void DeleteUnpacked(const TInstallRecord& made, IRegistry* registry);

private:
    bool PrepareFolders();
    bool CopyFiles();
    bool CopyOne(TZData& entry, const std::string& destination, const std::string& source, bool exists);
    // A file about to be overwritten is first moved aside under a free name
    // beside it; "" when that cannot be done (it is then overwritten in place).
    std::string SetAside(const std::string& path);
    // Cancel or failure: every file moved aside goes back under its name.
    void RestoreSetAside();
    // Success: the earlier versions are deleted.
    void DropSetAside();
    TRunOutcome Declined();
    TRunOutcome Cancelled();
    // Ends a run that failed while it made the base folders: only their
    // levels exist yet, and only those this run made are removed.
    TRunOutcome UndoLevels();

    TPackageRecord& rec_;
    TGroupList& groups_;
    IInstallFiles& files_;
    ICopyUi& ui_;
    std::string sourceRoot_;
    std::vector<std::uint8_t> buffer_;
    // Every level CreateLevels made in this run, in the order it made them.
    std::vector<std::string> madeLevels_;
    // Earlier versions of the files this run overwrote: (name, name moved aside).
    std::vector<std::pair<std::string, std::string>> setAside_;
};

} // namespace zpkg
