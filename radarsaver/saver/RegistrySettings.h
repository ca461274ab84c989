#pragma once
// The saver's settings under HKEY_CURRENT_USER\Software\Ferrowick Software.
#include "Settings.h"

namespace vektora {

StoredSettings ReadStoredSettings();

// Writes Audio, then Planes; false when the key cannot be created or opened.
bool WriteSettings(std::int32_t audio, std::int32_t planes);

} // namespace vektora
