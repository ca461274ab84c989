#pragma once
// A scratch folder for the empacotar tests: a dist/ with an installer and an
// uninstaller, files written and dated at will, the commands run as the
// program runs them, and a disc's description read back with the strict
// parser the installer uses.
#include <gtest/gtest.h>

#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "DosTime.h"
#include "PackageFormat.h"
#include "ProgramImages.h"

class TEmpacotarScratch : public ::testing::Test {
public:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("empacotar-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "dist");
        // A 32-bit Windows program with windows that names itself as our installer.
        Write("dist/Instalar.exe", progimg::MakePeImage(0x14C, 2, "Instalador Marvolent"));
        Write("dist/Purgex.exe", "uninstaller");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path P(const std::string& rel) const { return root_ / rel; }

    void Write(const std::string& rel, const std::string& content) {
        std::filesystem::create_directories(P(rel).parent_path());
        std::ofstream(P(rel), std::ios::binary) << content;
    }
    void Write(const std::string& rel, const std::vector<std::uint8_t>& content) {
        Write(rel, std::string(content.begin(), content.end()));
    }

    // Sets a file's modification time to a local calendar time.
    void Touch(const std::string& rel, const zpkg::TCalendarTime& when) {
        std::tm t{};
        t.tm_year = when.Year - 1900;
        t.tm_mon = when.Month - 1;
        t.tm_mday = when.Day;
        t.tm_hour = when.Hour;
        t.tm_min = when.Minute;
        t.tm_sec = when.Second;
        t.tm_isdst = -1;
        const utimbuf times{std::mktime(&t), std::mktime(&t)};
        ASSERT_EQ(utime(P(rel).c_str(), &times), 0);
    }

    int Run(std::vector<std::string> args) {
        out_.clear();
        err_.clear();
        return zemp::RunCommand(args, P("dist"), out_, err_);
    }

    std::vector<std::uint8_t> Bytes(const std::string& rel) const {
        std::ifstream in(P(rel), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    zpkg::TDescription ReadDisc(const std::string& installer = "OUT/Instalar.exe") {
        zpkg::TDescription d;
        std::string error;
        const auto bytes = Bytes(installer);
        EXPECT_TRUE(zpkg::ParseDescription(bytes, d, error)) << error;
        EXPECT_TRUE(zpkg::ParseLinkBlock(bytes, d, error)) << error;
        return d;
    }

protected:
    std::filesystem::path root_;
    std::string out_, err_;
};
