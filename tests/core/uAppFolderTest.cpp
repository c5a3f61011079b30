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
    EXPECT_EQ(DataFolder(), prefix.File("share/zakedit/"));
    EXPECT_EQ(LanguageFolder(), prefix.File("share/zakedit/languages/"));
    // Data beside the program (a build folder, an unpacked copy) comes first.
    std::filesystem::create_directories(prefix.File("bin/data/languages"));
    EXPECT_EQ(LanguageFolder(), prefix.File("bin/data/languages/"));
}

TEST_F(AppFolderTest, RelativeProgramPathIsTakenFromTheCurrentFolder)
{
    const std::string cwd = std::filesystem::current_path().string();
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
    EXPECT_TRUE(std::filesystem::is_directory(tmp.File("config/ZAKEdit")));

    SetConfigFolderFallback("");
    EXPECT_EQ(SettingsFileName(), tmp.File("notafolder/ZAKEdit.ini"));
}

TEST_F(AppFolderTest, ReadOnlyProgramFolderUsesTheConfigurationFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TempDir program, config;
    ::chmod(program.Folder().c_str(), 0555);
    SetAppFolder(program.Folder());
    SetConfigFolderFallback(config.Folder());
    EXPECT_EQ(SettingsFileName(), config.Folder() + "ZAKEdit.ini");
    ::chmod(program.Folder().c_str(), 0755);
}

} // namespace
