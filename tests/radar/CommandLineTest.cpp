/*
 * Feeds ParseScrCommandLine a table of command lines and checks the mode and window number it
 * returns for each. By the table, an empty or blank line means Configure. A slash or dash with a
 * single letter in either case picks the mode. The number after a space, tab or colon is the
 * window. A missing, non-numeric or overflowing number gives window 0, and /c ignores a number.
 */
#include <gtest/gtest.h>

#include "ScrCommandLine.h"

using scrhost::ParseScrCommandLine;
using scrhost::ScrMode;

TEST(ScrCommandLine, ModesLettersAndWindowHandles) {
    struct Case {
        const char* line;
        ScrMode mode;
        std::uint64_t window;
    } cases[] = {
        {"", ScrMode::Configure, 0},
        {"   ", ScrMode::Configure, 0},
        {"/s", ScrMode::Run, 0},
        {"/S", ScrMode::Run, 0},
        {"-s", ScrMode::Run, 0},
        {"  /s  ", ScrMode::Run, 0},
        {"/p 1234", ScrMode::Preview, 1234},
        {"/P 1234", ScrMode::Preview, 1234},
        {"-p\t65542", ScrMode::Preview, 65542},
        {"/l 77", ScrMode::Preview, 77},
        {"/p:4321", ScrMode::Preview, 4321},
        {"/p", ScrMode::Preview, 0},
        {"/p x12", ScrMode::Preview, 0},
        {"/p 99999999999999999999999", ScrMode::Preview, 0},  // overflows: no window
        {"/c", ScrMode::ConfigureOwned, 0},
        {"-C", ScrMode::ConfigureOwned, 0},
        {"/c:2210", ScrMode::ConfigureOwned, 0},
        {"/a 55", ScrMode::Password, 55},
        {"-A", ScrMode::Password, 0},
        {"/x", ScrMode::Configure, 0},
        {"/save", ScrMode::Configure, 0},  // not a letter on its own
        {"s", ScrMode::Configure, 0},
        {"/", ScrMode::Configure, 0},
    };
    for (const auto& c : cases) {
        const auto command = ParseScrCommandLine(c.line);
        // The line is printed in quotes so that blank and space-padded cases can be told apart.
        EXPECT_EQ(command.mode, c.mode) << '"' << c.line << '"';
        EXPECT_EQ(command.window, c.window) << '"' << c.line << '"';
    }
}
