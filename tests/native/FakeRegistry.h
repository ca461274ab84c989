/*
 * Implements zpkg::IRegistry over a map from (root, normalized path) to the key's named values,
 * each a string or a 32-bit integer. CreateKey adds every level not yet there, writes need the key
 * to exist already, and DeleteKey removes only a key with no subkeys. The refuse sets let a test
 * make creation, opening or deletion fail.
 */
#pragma once
// A registry in memory for the engine tests: keys by root and path (no
// leading or trailing backslash, case ignored), each with its typed values;
// keys can be made to refuse creation, opening or deletion.
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "Registry.h"

class FakeRegistry : public zpkg::IRegistry {
public:
    using Value = std::variant<std::string, std::int32_t>;
    using Key = std::pair<int, std::string>;
    // Every existing key has an entry even when it holds no values, and Make gives each level its
    // own entry.
    std::map<Key, std::map<std::string, Value>> keys;
    std::set<Key> refuseCreate;  // creating this key (or one below it) fails
    std::set<Key> refuseOpen;    // exists but cannot be opened
    // DeleteKey fails on these keys even when they are empty leaves.
    std::set<Key> refuseDelete;

    // Strips backslashes at both ends and lowers the case, so "\Software\X\" becomes "software\x".
    // Value names are not normalized, so they match exactly.
    static std::string Norm(const std::string& path) {
        std::size_t b = 0, e = path.size();
        while (b < e && path[b] == '\\') ++b;
        while (e > b && path[e - 1] == '\\') --e;
        std::string s = path.substr(b, e - b);
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    static Key K(int root, const std::string& path) { return {root, Norm(path)}; }

    // Makes a key with all its levels, as the system would.
    void Make(int root, const std::string& path) {
        // "a\b\c" adds "a\b\c", then "a\b", then "a", stopping once no backslash is left.
        std::string p = Norm(path);
        while (!p.empty()) {
            keys[{root, p}];
            const auto cut = p.find_last_of('\\');
            p = cut == std::string::npos ? std::string() : p.substr(0, cut);
        }
    }
    bool Has(int root, const std::string& path) const { return keys.count(K(root, path)) > 0; }
    std::optional<Value> Get(int root, const std::string& path, const std::string& name) const {
        auto k = keys.find(K(root, path));
        if (k == keys.end()) return std::nullopt;
        auto v = k->second.find(name);
        if (v == k->second.end()) return std::nullopt;
        return v->second;
    }

    bool KeyExists(int root, const std::string& path) override {
        // An empty path names the root itself, which always exists.
        return Norm(path).empty() || Has(root, path);
    }
    bool CreateKey(int root, const std::string& path) override {
        const Key k = K(root, path);
        for (auto& r : refuseCreate)
            if (r.first == root && (k.second == r.second || k.second.rfind(r.second + "\\", 0) == 0)) return false;
        Make(root, path);
        return true;
    }
    bool WriteString(int root, const std::string& path, const std::string& name, const std::string& v) override {
        return Write(root, path, name, v);
    }
    bool WriteInteger(int root, const std::string& path, const std::string& name, std::int32_t v) override {
        return Write(root, path, name, v);
    }
    std::optional<std::string> ReadString(int root, const std::string& path, const std::string& name) override {
        auto v = Get(root, path, name);
        // A value of the other type reads as absent.
        if (!v || !std::holds_alternative<std::string>(*v) || refuseOpen.count(K(root, path))) return std::nullopt;
        return std::get<std::string>(*v);
    }
    std::optional<std::int32_t> ReadInteger(int root, const std::string& path, const std::string& name) override {
        auto v = Get(root, path, name);
        if (!v || !std::holds_alternative<std::int32_t>(*v) || refuseOpen.count(K(root, path))) return std::nullopt;
        return std::get<std::int32_t>(*v);
    }
    std::optional<bool> HasSubKeys(int root, const std::string& path) override {
        const Key k = K(root, path);
        if (!keys.count(k) || refuseOpen.count(k)) return std::nullopt;
        for (auto& [other, values] : keys)
            if (other.first == root && other.second.rfind(k.second + "\\", 0) == 0) return true;
        return false;
    }
    bool DeleteKey(int root, const std::string& path) override {
        const Key k = K(root, path);
        // A key that is absent or cannot be opened gives no answer, so deletion fails, and so does
        // a key with subkeys.
        auto sub = HasSubKeys(root, path);
        if (!sub || *sub || refuseDelete.count(k)) return false;
        keys.erase(k);
        return true;
    }

private:
    bool Write(int root, const std::string& path, const std::string& name, Value v) {
        auto k = keys.find(K(root, path));
        // Writing never creates the key, and it replaces any value of that name whatever its type.
        if (k == keys.end() || refuseOpen.count(K(root, path))) return false;
        k->second[name] = std::move(v);
        return true;
    }
};
