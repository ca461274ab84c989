// GoogleTest entry for the Windows tests of this folder (the test helper
// builds each test program with a TestMain.cpp of the calling folder): what
// remains after GoogleTest's own flags are the test's arguments.
#include <gtest/gtest.h>

#include "WinTestUtil.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) wintest::Args().push_back(argv[i]);
    return RUN_ALL_TESTS();
}
