#pragma once
// What a build has to say about a manifest and its staged files: every error
// and warning of one run, reported together in the order of the manifest's
// lines.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace zemp {

struct TDiagnostic {
    int Line = 0;  // 0: the manifest as a whole
    bool Warning = false;
    std::string Text;
};

class TDiagnostics {
public:
    explicit TDiagnostics(std::string fileName = std::string()) : fileName_(std::move(fileName)) {}

    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    const std::string& FileName() const { return fileName_; }

    // Always false, so that a check can `return Error(...)`.
    bool Error(int line, std::string what) {
        items_.push_back(TDiagnostic{line, false, std::move(what)});
        return false;
    }
    void Warn(int line, std::string what) { items_.push_back(TDiagnostic{line, true, std::move(what)}); }

    int Errors() const { return Count(false); }
    int Warnings() const { return Count(true); }
    bool Empty() const { return items_.empty(); }
    const std::vector<TDiagnostic>& Items() const { return items_; }

    // One line each, "file:line: what" or "file:line: warning: what", in line
    // order (what concerns the manifest as a whole last), in the order found
    // within a line.
    std::string Report() const {
        std::vector<TDiagnostic> sorted = items_;
        auto rank = [](const TDiagnostic& d) { return d.Line > 0 ? d.Line : INT_MAX; };
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const TDiagnostic& a, const TDiagnostic& b) { return rank(a) < rank(b); });
        std::string out;
        for (const auto& d : sorted) {
            out += fileName_;
            if (d.Line > 0) out += ":" + std::to_string(d.Line);
            out += d.Warning ? ": warning: " : ": ";
            out += d.Text + "\n";
        }
        return out;
    }

    // "2 errors, 1 warning"
    std::string Counts() const {
        auto plural = [](int n, const char* word) {
            return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
        };
        return plural(Errors(), "error") + ", " + plural(Warnings(), "warning");
    }

private:
    int Count(bool warning) const {
        return static_cast<int>(
            std::count_if(items_.begin(), items_.end(), [&](const TDiagnostic& d) { return d.Warning == warning; }));
    }

    std::string fileName_;
    std::vector<TDiagnostic> items_;
};

} // namespace zemp
