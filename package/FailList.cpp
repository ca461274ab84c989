/*
 * Keeps failure lines in their order and drops a header left with nothing beneath it, once the
 * next header arrives or Close is called.
 */
#include "FailList.h"

namespace zpkg {

void TFailList::Header(const std::string& text) {
    Close();
    Add(text, std::nullopt);
    lastIsHeader_ = true;
}

void TFailList::Close() {
    if (lastIsHeader_ && !lines_.empty()) lines_.pop_back();
    lastIsHeader_ = false;
}

std::vector<std::string> TFailList::Lines() const {
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const auto& line : lines_) texts.push_back(line.Text);
    return texts;
}

} // namespace zpkg
