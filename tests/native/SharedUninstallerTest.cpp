#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "FakeRegistry.h"
#include "SharedUninstaller.h"

using namespace zpkg;

namespace {

const std::string kCopy = "C:\\WINDOWS\\Purgex.exe";
const std::string kVersionKey = std::string(kSharedUninstallerKeyRoot) + "1.2.0.6";
const std::string kCmd = "C:\\WINDOWS\\SYSTEM32\\cmd.exe";

class Programs : public IUninstallerFiles {
public:
    // Copy and Remove always fail, so only registry changes are observed.
    std::set<std::string> present{kCopy, "C:\\Prog\\Exemplo\\Purgex.exe"};
    bool Exists(const std::string& path) override { return present.count(path) > 0; }
    bool CopyReplacing(const std::string&, const std::string&) override { return false; }
    bool Remove(const std::string&) override { return false; }
    std::optional<std::array<std::uint16_t, 4>> FileVersion(const std::string&) override {
        return std::array<std::uint16_t, 4>{1, 2, 0, 6};
    }
};

// The shared copy registered for version 1.2.0.6, serving `served` installations.
struct Books {
    FakeRegistry reg;
    Programs files;
    explicit Books(int served) {
        reg.Make(kRootLocalMachine, kVersionKey);
        reg.WriteString(kRootLocalMachine, kVersionKey, "AppPath", kCopy);
        reg.WriteInteger(kRootLocalMachine, kVersionKey, "AppsServed", served);
        reg.Make(kRootLocalMachine, kRunOnceKey);
    }
    std::optional<FakeRegistry::Value> RunOnce(const std::string& name) const {
        return reg.Get(kRootLocalMachine, kRunOnceKey, name);
    }
    std::optional<FakeRegistry::Value> Served() const { return reg.Get(kRootLocalMachine, kVersionKey, "AppsServed"); }
};

using V = FakeRegistry::Value;

struct ReleaseCase {
    const char* name;
    int served;
    std::function<void(Books&)> setup;
    std::string ownPath;
    // nullopt means the count value should be absent afterwards.
    std::optional<int> servedAfter;
    std::string valueName;  // "" when no run-once value is written
};

// From 2 the count only drops. Reaching 0, or staying there, writes "\"path\" /u" under the
// run-once key. Paths match without regard to case, and a taken value name gets 0, then 1,
// appended. Without a run-once key or without a count, no run-once value is written.
TEST(SharedUninstaller, ReleaseAfterARemoval) {
    const std::vector<ReleaseCase> cases = {
        {"2 -> 1", 2, {}, kCopy, 1, ""},
        {"1 -> 0 asks for the next logon", 1, {}, kCopy, 0, "ConfirmDeletion"},
        {"already 0 stays 0", 0, {}, kCopy, 0, "ConfirmDeletion"},
        {"own path in other capitals", 1, {}, "c:\\windows\\PURGEX.EXE", 0, "ConfirmDeletion"},
        {"pending entries are numbered on", 1,
         [](Books& b) {
             b.reg.WriteString(kRootLocalMachine, kRunOnceKey, "ConfirmDeletion", "x");
             b.reg.WriteInteger(kRootLocalMachine, kRunOnceKey, "ConfirmDeletion0", 1);
         },
         kCopy, 0, "ConfirmDeletion1"},
        {"no run-once key: none is made", 1,
         [](Books& b) { b.reg.keys.erase(FakeRegistry::K(kRootLocalMachine, kRunOnceKey)); }, kCopy, 0, ""},
        {"count missing", 1,
         [](Books& b) { b.reg.keys[FakeRegistry::K(kRootLocalMachine, kVersionKey)].erase("AppsServed"); }, kCopy,
         std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Books b(c.served);
        if (c.setup) c.setup(b);
        ReleaseSharedUninstaller(b.reg, b.files, c.ownPath);
        EXPECT_EQ(c.servedAfter ? std::optional<V>(V(c.servedAfter.value())) : std::nullopt, b.Served());
        if (c.valueName.empty())
            EXPECT_FALSE(b.RunOnce("ConfirmDeletion"));
        else
            EXPECT_EQ(V("\"" + c.ownPath + "\" /u"), b.RunOnce(c.valueName));
    }
}

TEST(SharedUninstaller, ACopyThatIsNotTheRegisteredOneTouchesNothing) {
    for (int served : {1, 0}) {
        Books b(served);
        // A snapshot of every key and value: a path other than the registered AppPath must leave
        // it unchanged.
        const auto before = b.reg.keys;
        ReleaseSharedUninstaller(b.reg, b.files, "C:\\Prog\\Exemplo\\Purgex.exe");
        ScheduleSelfDelete(b.reg, b.files, "C:\\Prog\\Exemplo\\Purgex.exe", kCmd);
        EXPECT_EQ(before, b.reg.keys);
    }
    // Registered, but its file is gone: no copy is registered at all.
    Books b(1);
    // The registered path no longer exists, so the release finds no registered copy.
    b.files.present.erase(kCopy);
    const auto before = b.reg.keys;
    ReleaseSharedUninstaller(b.reg, b.files, kCopy);
    EXPECT_EQ(before, b.reg.keys);
}

TEST(SharedUninstaller, SelfDeleteRemovesTheKeyAndAsksTheInterpreter) {
    // A count of 0 lets ScheduleSelfDelete remove the version key and the emptied key above it,
    // then write a run-once "Delete" command that runs the interpreter's "/c del" on the copy.
    Books b(0);
    ScheduleSelfDelete(b.reg, b.files, kCopy, kCmd);
    EXPECT_FALSE(b.reg.Has(kRootLocalMachine, kVersionKey));
    EXPECT_FALSE(b.reg.Has(kRootLocalMachine, kSharedUninstallerKeyRoot));
    EXPECT_TRUE(b.reg.Has(kRootLocalMachine, "\\Software\\Marvolent"));  // the maker's key stays
    EXPECT_EQ(V(kCmd + " /c del \"" + kCopy + "\""), b.RunOnce("Delete"));
}

TEST(SharedUninstaller, SelfDeleteCases) {
    {
        SCOPED_TRACE("another version still registered: Purgexs stays");
        Books b(0);
        b.reg.Make(kRootLocalMachine, std::string(kSharedUninstallerKeyRoot) + "1.3.0.0");
        b.reg.WriteString(kRootLocalMachine, kRunOnceKey, "Delete", "x");
        // The interpreter path holds a space and is quoted, and because "Delete" is taken the
        // value goes to "Delete0".
        ScheduleSelfDelete(b.reg, b.files, kCopy, "C:\\Program Files\\Shell\\cmd.exe");
        EXPECT_FALSE(b.reg.Has(kRootLocalMachine, kVersionKey));
        EXPECT_TRUE(b.reg.Has(kRootLocalMachine, kSharedUninstallerKeyRoot));
        EXPECT_EQ(V("\"C:\\Program Files\\Shell\\cmd.exe\" /c del \"" + kCopy + "\""), b.RunOnce("Delete0"));
    }
    {
        SCOPED_TRACE("used again since: nothing happens");
        // A count above 0 means the copy serves an installation again, so the snapshot must stay
        // as it was.
        Books b(1);
        const auto before = b.reg.keys;
        ScheduleSelfDelete(b.reg, b.files, kCopy, kCmd);
        EXPECT_EQ(before, b.reg.keys);
    }
}

TEST(SharedUninstaller, BookkeepingPrimitives) {
    Books b(3);
    // Read and decrement both return -1 for a version without a key; decrement returns the new
    // count and never goes below 0, even from a stored -4.
    EXPECT_EQ(3, ReadAppsServed(b.reg, "1.2.0.6"));
    EXPECT_EQ(-1, ReadAppsServed(b.reg, "9.9.9.9"));
    EXPECT_EQ(2, DecrementAppsServed(b.reg, "1.2.0.6"));
    EXPECT_EQ(-1, DecrementAppsServed(b.reg, "9.9.9.9"));
    b.reg.WriteInteger(kRootLocalMachine, kVersionKey, "AppsServed", -4);
    EXPECT_EQ(0, DecrementAppsServed(b.reg, "1.2.0.6"));
    EXPECT_EQ(std::optional<V>(V(0)), b.Served());
}

TEST(SharedUninstaller, CommandInterpreter) {
    // A non-empty first argument is used as it stands; otherwise cmd.exe is joined to the system
    // folder with a single backslash, whether or not the folder ends in one.
    EXPECT_EQ("D:\\DOS\\4NT.EXE", CommandInterpreter("D:\\DOS\\4NT.EXE", "C:\\WINDOWS\\SYSTEM32"));
    EXPECT_EQ("C:\\WINDOWS\\SYSTEM32\\cmd.exe", CommandInterpreter("", "C:\\WINDOWS\\SYSTEM32"));
    EXPECT_EQ("C:\\WINDOWS\\SYSTEM32\\cmd.exe", CommandInterpreter("", "C:\\WINDOWS\\SYSTEM32\\"));
}

} // namespace
