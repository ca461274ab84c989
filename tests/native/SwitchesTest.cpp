#include <gtest/gtest.h>

#include "Switches.h"

using namespace zpkg;

TEST(Switches, UnattendedSwitchesAndTheArgumentsLeft) {
    const TSwitches s = ParseSwitches({"/f:C:\\x.und", "/silent", "/LOG=C:\\Meu Log.txt", "/Dir=C:\\Jogos",
                                       "/GROUP=Marvolent\\Jogos", "/NOICONS", "/nodesktop", "/RUN", "/U"});
    EXPECT_EQ(s.Mode, TRunMode::Silent);
    EXPECT_EQ(s.LogFile, std::optional<std::string>("C:\\Meu Log.txt"));
    EXPECT_EQ(s.Dir, std::optional<std::string>("C:\\Jogos"));
    EXPECT_EQ(s.Group, std::optional<std::string>("Marvolent\\Jogos"));
    EXPECT_TRUE(s.NoIcons && s.NoDesktop && s.Run);
    // Not switches of the list: kept in order for the program.
    EXPECT_EQ(s.Others, (std::vector<std::string>{"/f:C:\\x.und", "/U"}));
    EXPECT_TRUE(ParseSwitches({}).Others.empty());
    EXPECT_EQ(ParseSwitches({"/LOGS"}).Others, std::vector<std::string>{"/LOGS"});
}

TEST(Switches, WhenFailuresAreShown) {
    struct Case {
        std::vector<std::string> args;
        TRunMode mode;
        bool shows;
    };
    const Case cases[] = {
        {{}, TRunMode::Interactive, true},
        {{"/SUPPRESSMSGBOXES"}, TRunMode::Interactive, true},
        {{"/SILENT"}, TRunMode::Silent, true},
        {{"/SILENT", "/SUPPRESSMSGBOXES"}, TRunMode::Silent, false},
        {{"/VERYSILENT"}, TRunMode::VerySilent, false},
        {{"/VERYSILENT", "/SILENT"}, TRunMode::VerySilent, false},
    };
    for (const Case& c : cases) {
        const TSwitches s = ParseSwitches(c.args);
        EXPECT_EQ(s.Mode, c.mode) << c.args.size();
        EXPECT_EQ(s.ShowsFailures(), c.shows) << c.args.size();
        EXPECT_EQ(s.Unattended(), c.mode != TRunMode::Interactive);
    }
}
