#pragma once
// The text log of an unattended run ("/LOG=file"): UTF-8 lines, each one
// written to the file as it comes, so that what was done survives a crash.
#include <string>

#include "WinHandle.h"

namespace zwin {

class TTextLog {
public:
    TTextLog() = default;
    // Creates (or empties) the file; false when it cannot be made.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.Valid(); }
    // One line of code page 1252 text; nothing happens while no file is open.
    void Line(const std::string& text);
    // A message's text on one line: its line breaks become blanks.
    static std::string OneLine(std::string text);

private:
    UniqueHandle file_;
};

} // namespace zwin
