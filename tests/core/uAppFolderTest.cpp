/*
 * Tests for how the program finds its folder, its data and language folders, and its settings
 * file. Each test builds a folder layout in a TempDir and points the global program folder and the
 * configuration fallback at it. The fixture saves and restores both around every test, so no test
 * leaks its paths into the next. The layouts decide between data beside the program and data under
 * share/zakedit, and between settings beside the program and settings in the configuration folder.
 */
#include "core/uAppFolder.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppFolder is a global written by the code under test, so it must be put back in
        // TearDown.
        m_savedFolder = AppFolder;
        m_savedConfig = ConfigFolderFallback();
    }
    void TearDown() override
    {
        AppFolder = m_savedFolder;
        SetConfigFolderFallback(m_savedConfig);
    }

private:
    std::string m_savedFolder, m_savedConfig;
};

TEST_F(AppFolderTest, FromProgramPath)
{
    // The folder is everything up to and including the last "/", so a program at the root gives
    // "/".
    SetAppFolderFromProgram("/opt/zak/zakedit");
    EXPECT_EQ(AppFolder, "/opt/zak/");
    EXPECT_EQ(LanguageFolder(), "/opt/zak/data/languages/");
    SetAppFolderFromProgram("/zakedit");
    EXPECT_EQ(AppFolder, "/");
}

TEST_F(AppFolderTest, InstalledProgramFindsItsDataInShare)
{
    TempDir prefix;
    std::filesystem::create_directories(prefix.File("bin"));
    std::filesystem::create_directories(prefix.File("share/zakedit/languages"));
    SetAppFolder(prefix.File("bin"));
    // With only share/zakedit/languages beside bin, data is taken from prefix/share/zakedit/.
    EXPECT_EQ(DataFolder(), prefix.File("share/zakedit/"));
    EXPECT_EQ(LanguageFolder(), prefix.File("share/zakedit/languages/"));
    // Data beside the program (a build folder, an unpacked copy) comes first.
    std::filesystem::create_directories(prefix.File("bin/data/languages"));
    // No new SetAppFolder call comes before this, so the choice of language folder is made again
    // on each call.
    EXPECT_EQ(LanguageFolder(), prefix.File("bin/data/languages/"));
}

TEST_F(AppFolderTest, RelativeProgramPathIsTakenFromTheCurrentFolder)
{
    const std::string cwd = std::filesystem::current_path().string();
    // A relative program path is resolved against the current folder: "bin/zakedit" gives cwd +
    // "/bin/".
    SetAppFolderFromProgram("zakedit");
    EXPECT_EQ(AppFolder, cwd + "/");
    SetAppFolderFromProgram("bin/zakedit");
    EXPECT_EQ(AppFolder, cwd + "/bin/");
}

TEST_F(AppFolderTest, FromFolderAlwaysEndsWithSeparator)
{
    SetAppFolder("/opt/zak");
    EXPECT_EQ(AppFolder, "/opt/zak/");
    SetAppFolder("/opt/zak/");
    EXPECT_EQ(AppFolder, "/opt/zak/");
}

TEST_F(AppFolderTest, SettingsBesideAWritableProgram)
{
    TempDir program, config;
    SetAppFolder(program.Folder());
    // The fallback folder does not exist yet; the check below shows it is not made while the
    // program folder can take the settings.
    SetConfigFolderFallback(config.File("cfg"));
    EXPECT_EQ(SettingsFileName(), program.Folder() + "ZAKEdit.ini");
    EXPECT_FALSE(std::filesystem::exists(config.File("cfg"))) << "fallback folder made needlessly";
}

TEST_F(AppFolderTest, SettingsInTheConfigurationFolderWhenTheProgramFolderIsUnusable)
{
    TempDir tmp;
    // A program "folder" that is a regular file cannot take the settings file,
    // even for root.
    WriteBytes(tmp.File("notafolder"), "x");
    SetAppFolder(tmp.File("notafolder"));
    SetConfigFolderFallback(tmp.File("config/ZAKEdit"));
    EXPECT_EQ(SettingsFileName(), tmp.File("config/ZAKEdit/ZAKEdit.ini"));
    // When the fallback is used, SettingsFileName makes its folder.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.File("config/ZAKEdit")));

    // With an empty fallback, the program folder's path is returned even though it cannot hold the
    // file.
    SetConfigFolderFallback("");
    EXPECT_EQ(SettingsFileName(), tmp.File("notafolder/ZAKEdit.ini"));
}

TEST_F(AppFolderTest, ReadOnlyProgramFolderUsesTheConfigurationFolder)
{
    // Root ignores the 0555 mode, so the folder would stay writable and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TempDir program, config;
    ::chmod(program.Folder().c_str(), 0555);
    SetAppFolder(program.Folder());
    SetConfigFolderFallback(config.Folder());
    EXPECT_EQ(SettingsFileName(), config.Folder() + "ZAKEdit.ini");
    ::chmod(program.Folder().c_str(), 0755);
}

TEST_F(AppFolderTest, InstalledProgramKeepsItsSettingsInTheConfigurationFolder)
{
    // A writable bin folder (a prefix in the home folder, shared by every
    // account using it) is no place for one user's settings.
    TempDir prefix;
    std::filesystem::create_directories(prefix.File("bin"));
    std::filesystem::create_directories(prefix.File("share/zakedit/languages"));
    SetAppFolder(prefix.File("bin"));
    SetConfigFolderFallback(prefix.File("home/.config/ZAKEdit"));
    // Installed means share/zakedit/languages sits beside bin and bin/data/languages does not.
    EXPECT_TRUE(IsInstalledProgram());
    EXPECT_EQ(SettingsFileName(), prefix.File("home/.config/ZAKEdit/ZAKEdit.ini"));
    EXPECT_FALSE(std::filesystem::exists(prefix.File("bin/ZAKEdit.ini")));
    // A program with its data beside it (a build folder, an unpacked copy)
    // keeps its settings beside itself.
    std::filesystem::create_directories(prefix.File("bin/data/languages"));
    EXPECT_FALSE(IsInstalledProgram());
    EXPECT_EQ(SettingsFileName(), prefix.File("bin/ZAKEdit.ini"));
}

TEST_F(AppFolderTest, SettingsBesideAnInstalledProgramAreMovedOnce)
{
    TempDir prefix;
    std::filesystem::create_directories(prefix.File("bin"));
    // The settings beside bin are here before the first call, which moves them into the fallback
    // folder.
    std::filesystem::create_directories(prefix.File("share/zakedit"));
    WriteBytes(prefix.File("bin/ZAKEdit.ini"), "[Options]\nWordWrap=0\n");
    SetAppFolder(prefix.File("bin"));
    SetConfigFolderFallback(prefix.File("config"));
    const std::string moved = SettingsFileName();
    EXPECT_EQ(moved, prefix.File("config/ZAKEdit.ini"));
    EXPECT_EQ(ReadBytes(moved), "[Options]\nWordWrap=0\n");
    EXPECT_FALSE(std::filesystem::exists(prefix.File("bin/ZAKEdit.ini")));
    // No half-moved ".moving" copy may be left behind.
    EXPECT_FALSE(std::filesystem::exists(prefix.File("config/ZAKEdit.ini.moving")));

    // Settings the user already has in the configuration folder win; the old
    // file is left as it is.
    WriteBytes(prefix.File("bin/ZAKEdit.ini"), "[Options]\nWordWrap=1\n");
    // An existing settings file in the configuration folder is returned as it is, and the newer
    // file beside bin is neither copied nor removed.
    EXPECT_EQ(SettingsFileName(), moved);
    EXPECT_EQ(ReadBytes(moved), "[Options]\nWordWrap=0\n");
    EXPECT_EQ(ReadBytes(prefix.File("bin/ZAKEdit.ini")), "[Options]\nWordWrap=1\n");
}

} // namespace
