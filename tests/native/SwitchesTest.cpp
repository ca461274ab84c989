/*
 * Checks how command-line switches become a run mode and a set of options, how an unattended run
 * answers numbered questions, and how a run's outcome turns into an exit code. ParseSwitches
 * produces the TSwitches that AnswerUnattended, ShowsFailures and Unattended then read, so every
 * check here starts from a parse.
 */
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "CopyEngine.h"
#include "Switches.h"
#include "Unattended.h"

using namespace zpkg;

TEST(Switches, UnattendedSwitchesAndTheArgumentsLeft) {
    // Switch names match in any case and take their value after "="; "/f:" and "/U" are no
    // switches of the list, so they pass through to Others unchanged and in order.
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
    // A name that only begins like "/LOG" but has no "=" is no switch and stays an argument.
    EXPECT_EQ(ParseSwitches({"/LOGS"}).Others, std::vector<std::string>{"/LOGS"});
}

TEST(Switches, WhenFailuresAreShown) {
    struct Case {
        std::vector<std::string> args;
        TRunMode mode;
        bool shows;
    };
    // "/SUPPRESSMSGBOXES" hides failures only together with "/SILENT"; "/VERYSILENT" hides them on
    // its own and keeps its mode even when "/SILENT" follows it.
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

TEST(Unattended, QuestionsTakeTheirDefaultAndEverythingElseIsAFailure) {
    const TSwitches silent = ParseSwitches({"/SILENT"}), quiet = ParseSwitches({"/VERYSILENT"});
    struct Case {
        unsigned number;
        int answer;
        bool failure;
    };
    // The first five numbers take their default answer without counting as a failure; the other
    // five are failures answered No or Ok.
    const Case cases[] = {
        {12, kAnswerYes, false}, {5, kAnswerYes, false}, {1, kAnswerYes, false}, {30, kAnswerNo, false},
        {33, kAnswerOk, false},  {2, kAnswerNo, true},   {15, kAnswerNo, true},  {13, kAnswerOk, true},
        {40, kAnswerOk, true},   {19, kAnswerOk, true},
    };
    for (const Case& c : cases) {
        const TUnattendedAnswer a = AnswerUnattended(c.number, silent);
        EXPECT_EQ(a.Answer, c.answer) << c.number;
        EXPECT_EQ(a.Failure, c.failure) << c.number;
        // Under "/SILENT" exactly the failures are shown, while under "/VERYSILENT" nothing is.
        EXPECT_EQ(a.Show, c.failure) << c.number;
        EXPECT_FALSE(AnswerUnattended(c.number, quiet).Show) << c.number;
    }
}

TEST(Unattended, ExitCodes) {
    EXPECT_EQ(ExitCodeOf(TRunOutcome::Completed, 0), kExitInstalled);
    EXPECT_EQ(ExitCodeOf(TRunOutcome::Completed, 43), kExitCopyFailed);
    // A cancelled run whose second argument is one of these numbers counts as refused; a cancel
    // with 0 or 15 is a copy failure instead.
    for (unsigned refused : {2u, 4u, 13u, 17u, 44u}) EXPECT_EQ(ExitCodeOf(TRunOutcome::Cancelled, refused), kExitRefused);
    EXPECT_EQ(ExitCodeOf(TRunOutcome::Declined, 2), kExitRefused);
    EXPECT_EQ(ExitCodeOf(TRunOutcome::Declined, 0), kExitDeclined);
    EXPECT_EQ(ExitCodeOf(TRunOutcome::Cancelled, 0), kExitCopyFailed);
    EXPECT_EQ(ExitCodeOf(TRunOutcome::Cancelled, 15), kExitCopyFailed);
}
