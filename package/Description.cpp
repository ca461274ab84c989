/*
 * Reads and writes the package description that sits behind a program image. The file's last four
 * bytes hold the offset where the description starts, and the description opens with the offset
 * where its records end, which must be that trailer's own position. ParseDescription reads the
 * header and then the tagged group, folder and file records. It only skips the shortcut block and
 * notes its bounds, which ParseLinkBlock later reads from the same file. BuildDescription writes
 * the same layout for a given image size, and the name checks refuse names that leave their folder
 * or open a device.
 */
#include "ByteReader.h"
#include "ByteWriter.h"
#include "PackageFormat.h"
#include "PathTokens.h"

namespace zpkg {
namespace {

// Stores the message and returns false, so each failure path is a single return statement.
bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

bool ReadHeader(ByteReader& in, TDescription& d, std::string& error) {
    std::uint8_t keyCount;
    if (!in.ReadI32(d.RecordsEnd) || !in.ReadByte(d.Revision) || !in.ReadByte(d.DemoMode))
        return Fail(error, "header cut short");
    // The records must end where the trailer starts; anything else means the
    // description is damaged or was cut.
    if (d.RecordsEnd != in.End()) return Fail(error, "records end does not match the trailer");
    // The key count is one byte. The value list is present only when there is at least one key,
    // matching what BuildDescription writes.
    if (!in.ReadByte(keyCount)) return Fail(error, "header cut short");
    for (int i = 0; i < keyCount; ++i) {
        std::string line;
        if (!in.ReadShortString(line)) return Fail(error, "registry key lines cut short");
        d.RegKeys.push_back(std::move(line));
    }
    if (keyCount > 0) {
        std::uint8_t valueCount;
        if (!in.ReadByte(valueCount)) return Fail(error, "registry values cut short");
        for (int i = 0; i < valueCount; ++i) {
            TRawValue v;
            if (!in.ReadByte(v.KeyIndex) || !in.ReadShortString(v.Name) || !in.ReadShortString(v.Data))
                return Fail(error, "registry values cut short");
            d.RegValues.push_back(std::move(v));
        }
    }
    std::int32_t blockLength;
    if (!in.ReadI32(d.RequiredBytes) || !in.ReadShortString(d.StartFileRef) || !in.ReadShortString(d.PreRemovalRef) ||
        !in.ReadShortString(d.UninstallerName) || !in.ReadByte(d.OfferDesktopLink) ||
        !in.ReadByte(d.DesktopLinkIndex) || !in.ReadShortString(d.DisplayName) || !in.ReadShortString(d.GroupName) ||
        !in.ReadI32(blockLength))
        return Fail(error, "header cut short");
    // The length is signed on disk, and a negative one would put the block's end before its start.
    if (blockLength < 0) return Fail(error, "negative shortcut block length");
    // These are reader positions, which for the reader ParseDescription builds are offsets into
    // the whole file; ParseLinkBlock seeks to them in that file.
    d.LinkBlockStart = in.Position();
    d.LinkBlockEnd = d.LinkBlockStart + blockLength;
    // Seek fails when the block would run past the records end, so a cut block is caught here
    // although its contents are read only later.
    if (!in.Seek(d.LinkBlockEnd)) return Fail(error, "shortcut block runs past the records end");
    return true;
}

// What stays of a base folder once its folder token is replaced: the token's
// own folder comes from the installing machine and is not judged here.
std::string TextAfterFolderToken(const std::string& baseFolder) {
    // Both folder queries answer with empty text, so the token expands to nothing and only the
    // text written around it is left.
    const TFolderQueries none{[] { return std::string(); }, [](int) { return std::string(); }};
    return ExpandFolderTokens(baseFolder, none);
}

bool ReadRecords(ByteReader& in, TDescription& d, std::string& error) {
    // Records run until the reader's end, which is the trailer's position; no record count is
    // stored.
    while (in.Remaining() > 0) {
        std::uint8_t tag;
        if (!in.ReadByte(tag)) return Fail(error, "record stream cut short");
        if (tag == kTagFile) {
            TRawFile f;
            std::int32_t date;
            if (!in.ReadShortString(f.Name) || !in.ReadI32(f.Size) || !in.ReadI32(date))
                return Fail(error, "file record cut short");
            // The date is read as a signed 32-bit field and kept as its unsigned bit pattern.
            f.FileDate = static_cast<std::uint32_t>(date);
            // A file belongs to the last folder of the last group read, so that folder must
            // already exist.
            if (d.Groups.empty() || d.Groups.back().Folders.empty())
                return Fail(error, "file record before any folder record of its group");
            if (!IsContainedName(f.Name)) return Fail(error, "file name leaves its folder: " + f.Name);
            if (IsReservedDeviceName(f.Name)) return Fail(error, "file name is a device name: " + f.Name);
            d.Groups.back().Folders.back().Files.push_back(std::move(f));
        } else if (tag == kTagFolder) {
            TRawFolder folder;
            if (!in.ReadShortString(folder.Text)) return Fail(error, "folder record cut short");
            if (d.Groups.empty()) return Fail(error, "folder record before any group record");
            // The model keeps the text with a trailing backslash, and the
            // uninstall log must be able to hold it so.
            if (!FitsWithBackslash(folder.Text))
                return Fail(error, "folder text passes 255 bytes with its backslash: " + folder.Text);
            // The first folder of a group stands for the base folder itself and
            // its text is replaced before copying, so only the others must stay inside.
            if (!d.Groups.back().Folders.empty() && !IsContainedName(folder.Text))
                return Fail(error, "folder text leaves its base folder: " + folder.Text);
            if (!d.Groups.back().Folders.empty() && HasReservedDeviceName(folder.Text))
                return Fail(error, "folder text names a device: " + folder.Text);
            d.Groups.back().Folders.push_back(std::move(folder));
        } else if (tag == kTagGroup) {
            TRawGroup g;
            if (!in.ReadByte(g.Locked) || !in.ReadShortString(g.BaseFolder))
                return Fail(error, "group record cut short");
            // Likewise the base folder; one with a token is judged only once
            // expanded, on the machine that installs.
            if (!HasFolderToken(g.BaseFolder) && !FitsWithBackslash(g.BaseFolder))
                return Fail(error, "base folder passes 255 bytes with its backslash: " + g.BaseFolder);
            // Unlike the length test, the device test also runs when there is a token, on what
            // remains around it.
            if (HasReservedDeviceName(TextAfterFolderToken(g.BaseFolder)))
                return Fail(error, "base folder names a device: " + g.BaseFolder);
            d.Groups.push_back(std::move(g));
        }
        // Other tags are skipped as one byte.
    }
    return true;
}

// Writes the fields in the order ParseLinkBlock reads them. Returns false when either name passes
// 255 bytes, and the numbers are written regardless.
bool WriteLink(ByteWriter& w, const TRawLink& l) {
    w.I32(l.GroupIndex);
    w.I32(l.FolderIndex);
    w.I32(l.FileIndex);
    bool ok = w.ShortString(l.SubFolder);
    ok &= w.ShortString(l.LinkName);
    w.Byte(l.StartInFolder);
    return ok;
}

} // namespace

// An empty name passes. Components are split at either slash, and the loop runs up to start ==
// size so a trailing empty component is checked too. For example, "a..b" passes, while "a\..\b"
// and "... " fail.
bool IsContainedName(const std::string& name) {
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return false;
    // Any colon is refused, which covers a drive prefix such as "c:".
    if (name.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        // Windows drops trailing dots and blanks from a component, so "..." and ".. " act as "..".
        if (part.find("..") != std::string::npos && part.find_first_not_of(". ") == std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

bool IsReservedDeviceName(std::string_view component) {
    // Windows takes the device part to end at the first dot or colon and drops
    // the blanks before it, so "aux.txt", "nul." and "CON " all open the device.
    std::string_view base = component.substr(0, component.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Reads only base[0..2]. The size tests below run first, so base always has three or four
    // characters when this is called.
    auto is = [&](const char* name) {
        for (std::size_t i = 0; i < 3; ++i)
            if (upper(base[i]) != name[i]) return false;
        return true;
    };
    // "nul.txt" gives base "nul" and is reserved; "console" has a base of seven characters and
    // passes.
    if (base.size() == 3) return is("CON") || is("PRN") || is("AUX") || is("NUL");
    if (base.size() != 4 || !(is("COM") || is("LPT"))) return false;
    // "Naming Files, Paths, and Namespaces": the superscript digits of code
    // page 1252 count as digits of a port name too.
    const auto digit = static_cast<unsigned char>(base[3]);
    // "COM0" fails the digit test, and "COM10" has already failed the four-character test above.
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool HasReservedDeviceName(std::string_view path) {
    std::size_t start = 0;
    // Every component is checked, empty ones included, and an empty component never matches.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (IsReservedDeviceName(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

bool ParseDescription(std::span<const std::uint8_t> file, TDescription& d, std::string& error) {
    // The description is reset first, so after a failure it holds only what was read before the
    // failure.
    d = TDescription{};
    // At least the four trailer bytes must exist.
    if (file.size() < 4) return Fail(error, "file too short for a description");
    // Offsets are signed 32-bit values, so a larger file could not be addressed.
    if (file.size() > 0x7FFFFFFF) return Fail(error, "file too large");
    const auto trailerAt = static_cast<std::int64_t>(file.size()) - 4;
    ByteReader trailer(file.subspan(static_cast<std::size_t>(trailerAt)), trailerAt);
    std::int32_t start;
    // The size test above leaves exactly four bytes for the trailer.
    trailer.ReadI32(start);
    // This reader stops before the trailer, so records cannot read into it, and its end is the
    // trailer position that ReadHeader compares.
    ByteReader in(file.first(static_cast<std::size_t>(trailerAt)));
    if (!in.Seek(start)) return Fail(error, "no description behind the program (trailer out of range)");
    return ReadHeader(in, d, error) && ReadRecords(in, d, error);
}

bool ParseLinkBlock(std::span<const std::uint8_t> file, TDescription& d, std::string& error) {
    // Uses the bounds set by ParseDescription on the same file; the checks below still refuse
    // bounds that lie outside it.
    d.Links.clear();
    if (d.LinkBlockStart < 0 || d.LinkBlockEnd < d.LinkBlockStart ||
        d.LinkBlockEnd > static_cast<std::int64_t>(file.size()))
        return Fail(error, "shortcut block out of range");
    // Limiting the reader to the block's end makes a record that crosses that end fail instead of
    // reading into the records behind it.
    ByteReader in(file.first(static_cast<std::size_t>(d.LinkBlockEnd)));
    if (!in.Seek(d.LinkBlockStart)) return Fail(error, "shortcut block out of range");
    while (in.Remaining() > 0) {
        TRawLink l;
        if (!in.ReadI32(l.GroupIndex) || !in.ReadI32(l.FolderIndex) || !in.ReadI32(l.FileIndex) ||
            !in.ReadShortString(l.SubFolder) || !in.ReadShortString(l.LinkName) || !in.ReadByte(l.StartInFolder))
            return Fail(error, "shortcut record runs past the end of the shortcut block");
        // The shortcut lands in the program group folder + subfolder + name.
        if (!IsContainedName(l.SubFolder) || !IsContainedName(l.LinkName))
            return Fail(error, "shortcut name leaves the program group");
        // The shortcut file is the name plus ".lnk", which Windows still takes for the device.
        if (HasReservedDeviceName(l.SubFolder) || IsReservedDeviceName(l.LinkName))
            return Fail(error, "shortcut name names a device");
        d.Links.push_back(std::move(l));
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> BuildDescription(const TDescription& d, std::int64_t imageSize,
                                                          std::string& error) {
    auto fail = [&](const std::string& what) -> std::optional<std::vector<std::uint8_t>> {
        error = what;
        return std::nullopt;
    };
    // These counts are written as single bytes.
    if (d.RegKeys.size() > 255) return fail("more than 255 registry keys");
    if (d.RegValues.size() > 255) return fail("more than 255 registry values");
    // Values are written only when keys exist, because that is how ParseDescription reads them;
    // values without keys could not be read back.
    if (d.RegKeys.empty() && !d.RegValues.empty()) return fail("registry values without a key");
    ByteWriter w;
    bool ok = true;
    w.I32(0);  // records end, patched below
    w.Byte(d.Revision);
    w.Byte(d.DemoMode);
    w.Byte(static_cast<std::uint8_t>(d.RegKeys.size()));
    for (const auto& k : d.RegKeys) ok &= w.ShortString(k);
    if (!d.RegKeys.empty()) {
        w.Byte(static_cast<std::uint8_t>(d.RegValues.size()));
        for (const auto& v : d.RegValues) {
            w.Byte(v.KeyIndex);
            ok &= w.ShortString(v.Name);
            ok &= w.ShortString(v.Data);
        }
    }
    w.I32(d.RequiredBytes);
    ok &= w.ShortString(d.StartFileRef);
    ok &= w.ShortString(d.PreRemovalRef);
    ok &= w.ShortString(d.UninstallerName);
    w.Byte(d.OfferDesktopLink);
    w.Byte(d.DesktopLinkIndex);
    ok &= w.ShortString(d.DisplayName);
    ok &= w.ShortString(d.GroupName);
    ByteWriter links;
    for (const auto& l : d.Links) ok &= WriteLink(links, l);
    // The block's length comes before the block, as ReadHeader expects, and the block sits in the
    // header ahead of the tagged records.
    w.U32(static_cast<std::uint32_t>(links.Size()));
    w.Bytes(links.Data());
    // Each group is followed by its folders and each folder by its files, which is the order
    // ReadRecords requires.
    for (const auto& g : d.Groups) {
        w.Byte(kTagGroup);
        w.Byte(g.Locked);
        ok &= w.ShortString(g.BaseFolder);
        for (const auto& f : g.Folders) {
            w.Byte(kTagFolder);
            ok &= w.ShortString(f.Text);
            for (const auto& file : f.Files) {
                w.Byte(kTagFile);
                ok &= w.ShortString(file.Name);
                w.I32(file.Size);
                w.U32(file.FileDate);
            }
        }
    }
    if (!ok) return fail("a text is longer than 255 bytes");
    // Here w holds everything except the trailer, so this is the trailer's offset in the final
    // file. An image of 1000 bytes plus 200 bytes written gives records end 1200, a trailer at
    // 1200 holding 1000, and a 1204-byte file.
    const std::int64_t recordsEnd = imageSize + static_cast<std::int64_t>(w.Size());
    // Keeps the whole file within the size ParseDescription accepts.
    if (recordsEnd + 4 > 0x7FFFFFFF) return fail("the installer would pass 2 GB");
    w.PatchU32(0, static_cast<std::uint32_t>(recordsEnd));
    w.U32(static_cast<std::uint32_t>(imageSize));  // trailer: where the description starts
    return std::move(w.Data());
}

} // namespace zpkg
