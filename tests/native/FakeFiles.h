/*
 * Stands in for zpkg::IInstallFiles with one map from full path to entry, comparing names without
 * regard to case, so engine tests can lay out drives, folders and files and then inspect what the
 * engine left. Each call checks the map as a disk would: a parent must exist, a folder must be
 * empty to be removed, and read-only or in-use entries refuse. Public fields let a test force
 * failures. Create returns a Writer that writes into the map by path, while OpenRead's Reader
 * reads a copy taken when it opens.
 */
#pragma once
// A file system in memory for the engine tests: drives C: and D:, folders and
// files by full path, names compared without regard to case as on Windows.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "InstallFiles.h"

// Paths compare without regard to case, as on Windows.
struct NoCase {
    // Bytes go through unsigned char because std::tolower is undefined for the negative values
    // that bytes above 0x7F take in a signed char.
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

inline bool SameName(const std::string& a, const std::string& b) { return !NoCase{}(a, b) && !NoCase{}(b, a); }

// A file system in memory: drives C: and D:, folders and files by full path.
class FakeFiles : public zpkg::IInstallFiles {
public:
    struct Entry {
        bool folder = false;
        std::string content;
        std::uint32_t date = 0;
        bool readOnly = false;
    };
    // Keys are full paths without a trailing backslash, and the drives "C:" and "D:" are the
    // roots.
    std::map<std::string, Entry, NoCase> entries;
    std::int64_t freeBytes = 1LL << 40;
    std::vector<std::string> failCreate;  // paths whose creation fails
    // At -1, creations are unlimited; Create counts this down and refuses at 0.
    int filesLeft = -1;                   // when 0 or more: file creations that still succeed
    std::set<std::string, NoCase> inUse;  // files and folders that refuse deletion

    FakeFiles() {
        Folder("C:");
        Folder("D:");
    }
    // Overwrites any entry already at the path and adds no parent folders; File does the same.
    void Folder(const std::string& p) { entries[p] = Entry{true, {}, 0, false}; }
    void File(const std::string& p, const std::string& content, std::uint32_t date = 0x5A8C6000) {
        entries[p] = Entry{false, content, date, false};
    }
    bool Has(const std::string& p) const { return entries.count(p) > 0; }
    // The entries directly inside a folder, by name.
    std::vector<zpkg::TEntryInfo> Children(const std::string& folder) const {
        // Keeps entries whose path starts with the folder plus a backslash and has no further
        // backslash. For "C:\a", the entry "C:\a\b" yields "b" and "C:\a\b\c" is skipped.
        std::vector<zpkg::TEntryInfo> found;
        for (auto& [p, e] : entries)
            if (p.size() > folder.size() + 1 && SameName(p.substr(0, folder.size() + 1), folder + "\\") &&
                p.find('\\', folder.size() + 1) == std::string::npos)
                found.push_back({e.folder, p.substr(folder.size() + 1)});
        return found;
    }
    // "C:\a\b" gives "C:\a", and a path without a backslash gives itself, so the parent of a drive
    // is the drive.
    static std::string Parent(const std::string& p) { return p.substr(0, p.find_last_of('\\')); }

    std::optional<zpkg::TEntryInfo> Lookup(const std::string& path) override {
        auto it = entries.find(path);
        if (it == entries.end()) return std::nullopt;
        return zpkg::TEntryInfo{it->second.folder, path.substr(path.find_last_of('\\') + 1)};
    }
    bool Exists(const std::string& path) override { return Has(path); }
    std::optional<zpkg::TFileStamp> Stamp(const std::string& path) override {
        auto it = entries.find(path);
        if (it == entries.end() || it->second.folder) return std::nullopt;
        return zpkg::TFileStamp{static_cast<std::int64_t>(it->second.content.size()), it->second.date};
    }
    bool CreateFolder(const std::string& path) override {
        // Only one level is made per call, so the parent must already exist.
        if (Has(path) || !Has(Parent(path))) return false;
        for (auto& f : failCreate)
            if (f == path) return false;
        Folder(path);
        return true;
    }
    bool RemoveFolder(const std::string& path) override {
        auto it = entries.find(path);
        if (it == entries.end() || !it->second.folder || inUse.count(path)) return false;
        // Any entry below the folder, whether file or folder, keeps it from being removed.
        for (auto& [p, e] : entries)
            if (p.size() > path.size() && SameName(p.substr(0, path.size() + 1), path + "\\")) return false;
        entries.erase(it);
        return true;
    }
    bool fullPathUnholdable = false;  // the current folder's name is beyond code page 1252
    std::optional<std::string> FullPath(const std::string& path) override {
        if (fullPathUnholdable) return std::nullopt;
        return "C:\\Atual\\" + path;
    }
    std::int64_t FreeBytes(int) override { return freeBytes; }
    bool ClearReadOnly(const std::string& path) override {
        entries[path].readOnly = false;
        return true;
    }
    struct Writer : zpkg::IWriteStream {
        FakeFiles& fs;
        std::string path;
        Writer(FakeFiles& f, std::string p) : fs(f), path(std::move(p)) {}
        // Looks the entry up by path on every call, so the FakeFiles must outlive the writer.
        bool Write(const std::uint8_t* data, int count) override {
            fs.entries[path].content.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
            return true;
        }
        bool SetDate(std::uint32_t d) override {
            fs.entries[path].date = d;
            return true;
        }
    };
    struct Reader : zpkg::IReadStream {
        std::string data;
        std::size_t at = 0;
        int Read(std::uint8_t* buffer, int count) override {
            // Returns at most count bytes, and 0 once the copy is used up.
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), data.size() - at));
            std::copy_n(data.data() + at, n, buffer);
            at += static_cast<std::size_t>(n);
            return n;
        }
    };
    std::unique_ptr<zpkg::IWriteStream> Create(const std::string& path) override {
        // A file already at the path is emptied and its date reset to 0, while a folder or
        // read-only file there makes creation fail.
        if (!Has(Parent(path)) || (Has(path) && (entries[path].folder || entries[path].readOnly))) return nullptr;
        if (filesLeft == 0) return nullptr;
        if (filesLeft > 0) --filesLeft;
        entries[path] = Entry{false, "", 0, false};
        return std::make_unique<Writer>(*this, path);
    }
    std::unique_ptr<zpkg::IReadStream> OpenRead(const std::string& path) override {
        auto it = entries.find(path);
        if (it == entries.end() || it->second.folder) return nullptr;
        auto r = std::make_unique<Reader>();
        // The reader holds a copy, so writes made after opening are not seen.
        r->data = it->second.content;
        return r;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        auto it = entries.find(from);
        // Only files move, and an in-use source refuses. The target must be new with an existing
        // parent, and the entry is copied across before the old key is erased.
        if (it == entries.end() || it->second.folder || Has(to) || !Has(Parent(to)) || inUse.count(from)) return false;
        Entry moved = it->second;
        entries.erase(it);
        entries[to] = moved;
        return true;
    }
    // As on Windows, a read-only file is not deleted.
    bool RemoveFile(const std::string& path) override {
        auto it = entries.find(path);
        if (it == entries.end() || it->second.folder || it->second.readOnly || inUse.count(path)) return false;
        entries.erase(it);
        return true;
    }
};
