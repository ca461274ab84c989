#pragma once
// A small JSON value for the dump commands: objects keep their keys in the
// order they were added, so the output follows the order of the model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zemp {

class TJson {
public:
    static TJson Object() { return TJson(Kind::Object); }
    static TJson Array() { return TJson(Kind::Array); }
    static TJson String(std::string utf8);
    static TJson Number(std::int64_t value);

    // Adds a member to an object, an element to an array.
    TJson& Add(std::string key, TJson value);
    TJson& Push(TJson value);

    // Pretty-printed with a two-space indent and a final newline.
    std::string Dump() const;

private:
    enum class Kind { Object, Array, String, Number };
    explicit TJson(Kind kind) : kind_(kind) {}
    void Write(std::string& out, int depth) const;

    Kind kind_;
    std::string text_;
    std::int64_t number_ = 0;
    std::vector<std::string> keys_;
    std::vector<TJson> items_;
};

// The quoted JSON string for UTF-8 text: quote, backslash and the control
// characters escaped, everything else passed through.
std::string JsonQuote(std::string_view utf8);

} // namespace zemp
