#pragma once
// Reading the package description into the model.
#include <cstdint>
#include <span>
#include <string>

#include "Model.h"
#include "PathTokens.h"

namespace zpkg {

// Reads the description of the installer's complete file into the record and
// the groups (tokens expanded, folder texts with one trailing backslash, "nono"
// group name resolved). Clears both first; on a failure (truncated,
// inconsistent or crafted data) they stay empty and the result is false.
bool ReadPackageData(std::span<const std::uint8_t> file, TPackageRecord& rec, TGroupList& groups,
                     const TFolderQueries& queries);

// Reads the shortcut block [rec.LinkBlockStart, rec.LinkBlockEnd) of the file
// into `links` (emptied first). "nono" names are resolved against `groups`.
// False when a record runs past the block's end or the data; the records read
// before it stay.
bool ReadLinkBlock(std::span<const std::uint8_t> file, const TPackageRecord& rec, const TGroupList& groups,
                   TLinkList& links);

// The target file name of a shortcut record, "" when an index does not exist.
std::string LinkTargetName(const TGroupList& groups, const TLinkData& link);

} // namespace zpkg
