#pragma once
// The registry as the installer and uninstaller see it. Roots are the digit
// of a package key line: 0 HKEY_CLASSES_ROOT ... 6 HKEY_DYN_DATA (the
// predefined key 0x80000000 + digit). Paths begin with a backslash and are
// code page 1252 text. One Win32 implementation; tests give a fake.
#include <cstdint>
#include <optional>
#include <string>

namespace zpkg {

constexpr int kRootClasses = 0;
constexpr int kRootCurrentUser = 1;
constexpr int kRootLocalMachine = 2;

class IRegistry {
public:
    virtual ~IRegistry() = default;
    virtual bool KeyExists(int root, const std::string& path) = 0;
    // Opens the key, creating its missing levels; false when that fails.
    virtual bool CreateKey(int root, const std::string& path) = 0;
    // The writes open the key without creating it.
    virtual bool WriteString(int root, const std::string& path, const std::string& name,
                             const std::string& value) = 0;
    virtual bool WriteInteger(int root, const std::string& path, const std::string& name, std::int32_t value) = 0;
    // nullopt when the key or the value is missing or of another kind.
    virtual std::optional<std::string> ReadString(int root, const std::string& path, const std::string& name) = 0;
    virtual std::optional<std::int32_t> ReadInteger(int root, const std::string& path, const std::string& name) = 0;
    // nullopt when the key cannot be opened.
    virtual std::optional<bool> HasSubKeys(int root, const std::string& path) = 0;
    // Deletes one key with its values; it must have no subkeys.
    virtual bool DeleteKey(int root, const std::string& path) = 0;
};

} // namespace zpkg
