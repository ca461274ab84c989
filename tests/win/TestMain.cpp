// GoogleTest entry for the Windows tests: what remains after GoogleTest's own
// flags are the test's arguments (program paths handed over by the runner).
#include <gtest/gtest.h>

#include "WinTestUtil.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) wintest::Args().push_back(argv[i]);
    return RUN_ALL_TESTS();
}
