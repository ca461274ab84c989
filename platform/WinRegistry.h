#pragma once
// The registry, the files of the shared uninstaller copy and the log's
// writing, on Win32.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Registration.h"
#include "Registry.h"

namespace zwin {

// Key paths are code page 1252 text beginning with a backslash; roots are the
// digits 0..6 of the package's key lines. Integers are REG_DWORD values.
class TWinRegistry : public zpkg::IRegistry {
public:
    bool KeyExists(int root, const std::string& path) override;
    bool CreateKey(int root, const std::string& path) override;
    bool WriteString(int root, const std::string& path, const std::string& name, const std::string& value) override;
    bool WriteInteger(int root, const std::string& path, const std::string& name, std::int32_t value) override;
    std::optional<std::string> ReadString(int root, const std::string& path, const std::string& name) override;
    std::optional<std::int32_t> ReadInteger(int root, const std::string& path, const std::string& name) override;
    std::optional<bool> HasSubKeys(int root, const std::string& path) override;
    bool DeleteKey(int root, const std::string& path) override;
};

class TWinUninstallerFiles : public zpkg::IUninstallerFiles {
public:
    bool Exists(const std::string& path) override;
    bool CopyReplacing(const std::string& source, const std::string& target) override;
    // Clears the read-only attribute first.
    bool Remove(const std::string& path) override;
    std::optional<std::array<std::uint16_t, 4>> FileVersion(const std::string& path) override;
};

// Writes the file under a temporary name beside the target and then moves it
// into place, so that a failed write never leaves a partial file under the
// real name. The temporary is removed on any failure.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace zwin
