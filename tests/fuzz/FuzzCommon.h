#pragma once
// What the fuzzing targets share: the machine's folders as the readers ask
// for them, and a check that stops the run with a message.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PathTokens.h"

namespace zfuzz {

inline const zpkg::TFolderQueries& Queries() {
    static const zpkg::TFolderQueries queries{[] { return std::string("C:\\Program Files\\"); }, [](int kind) {
                                                  return kind == 0 ? std::string("C:\\WINDOWS")
                                                                   : std::string("C:\\WINDOWS\\SYSTEM");
                                              }};
    return queries;
}

// A finding: the message goes to the fuzzer's output and the run stops.
inline void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace zfuzz
