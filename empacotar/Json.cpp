/*
 * Builds JSON values in memory and serializes them. Objects and arrays collect children through
 * Add and Push. Strings and numbers are leaves. Dump writes the whole tree recursively through
 * Write, using JsonQuote for every string and key.
 */
#include "Json.h"

namespace zemp {

TJson TJson::String(std::string utf8) {
    TJson j(Kind::String);
    j.text_ = std::move(utf8);
    return j;
}

TJson TJson::Number(std::int64_t value) {
    TJson j(Kind::Number);
    j.number_ = value;
    return j;
}

// keys_ and items_ grow together, so for an object keys_[i] names items_[i], which Write relies
// on.
TJson& TJson::Add(std::string key, TJson value) {
    keys_.push_back(std::move(key));
    items_.push_back(std::move(value));
    return *this;
}

// keys_ is left alone, so Push is for arrays.
TJson& TJson::Push(TJson value) {
    items_.push_back(std::move(value));
    return *this;
}

// Bytes of 0x80 and above pass through unchanged, so multi-byte UTF-8 sequences stay intact.
std::string JsonQuote(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

// For example, an object holding "A": 1 at depth 0 writes "{", a newline, two spaces, "\"A\": 1",
// a newline and "}".
void TJson::Write(std::string& out, int depth) const {
    switch (kind_) {
    case Kind::String: out += JsonQuote(text_); return;
    case Kind::Number: out += std::to_string(number_); return;
    case Kind::Object:
    case Kind::Array: break;
    }
    const bool object = kind_ == Kind::Object;
    // An empty container is written on one line with no inner newline.
    if (items_.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    // Children are indented two spaces deeper than their container, and the closing bracket
    // returns to the container's depth.
    const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
    out += object ? "{\n" : "[\n";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        out += inner;
        if (object) out += JsonQuote(keys_[i]) + ": ";
        items_[i].Write(out, depth + 1);
        out += i + 1 < items_.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += object ? '}' : ']';
}

// Write adds no newline after the outermost value, so Dump appends it.
std::string TJson::Dump() const {
    std::string out;
    Write(out, 0);
    out += '\n';
    return out;
}

} // namespace zemp
