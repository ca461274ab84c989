#pragma once
// The installer's environment unit on Windows: its message catalogue shown in
// a real message box, and reading its own package description.
#include <string>

#include "Model.h"

namespace zinst {

// Shows installer catalogue message `number` and returns the button pressed.
int ShowMessageNo(unsigned number, const std::string& arg);

// Reads the description behind rec.ExeFileName into the record and the groups.
// A file that cannot be opened or a damaged description shows message 6 with
// the installer's own path and gives false; the model is then empty.
bool ReadPackage(zpkg::TPackageRecord& rec, zpkg::TGroupList& groups);

} // namespace zinst
