/*
 * Checks that SamePath, PhysicalPath and CanonicalPath treat letter case as significant, and dot
 * segments and symbolic links as other spellings of one file. The fixture builds, in a temporary
 * folder, a real folder holding a.qst and A.qst, a folder link to it and a file link to a.qst.
 */
#include "core/uPathCompare.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class PathCompare : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir.File("real"));
        // Both names exist on disk, so the case test compares two files that are really there.
        WriteBytes(dir.File("real/a.qst"), "");
        WriteBytes(dir.File("real/A.qst"), "");
        fs::create_directory_symlink(dir.File("real"), dir.File("linked"));
        fs::create_symlink(dir.File("real/a.qst"), dir.File("real/link.qst"));
    }
    TempDir dir;
};

TEST_F(PathCompare, LetterCaseMakesAnotherFile)
{
    EXPECT_FALSE(SamePath(dir.File("real/a.qst"), dir.File("real/A.qst")));
    EXPECT_FALSE(SamePath("/q/ж.qst", "/q/Ж.qst"));
}

TEST_F(PathCompare, SpellingsOfOneFileAreOne)
{
    const std::string file = dir.File("real/a.qst");
    EXPECT_TRUE(SamePath(file, file));
    EXPECT_TRUE(SamePath(file, dir.File("real/./sub/../a.qst")));
    EXPECT_TRUE(SamePath(file, dir.File("linked/a.qst")));
    EXPECT_TRUE(SamePath(file, dir.File("real/link.qst")));
    // Neither path needs to exist for the x/.. pair to fold away.
    EXPECT_TRUE(SamePath("/q/x/../missing.qst", "/q/missing.qst"));
    EXPECT_FALSE(SamePath(file, ""));
}

TEST_F(PathCompare, PhysicalPathResolvesFoldersAndKeepsTheLinkName)
{
    const std::string real = fs::canonical(dir.File("real")).string();
    EXPECT_EQ(PhysicalPath(dir.File("linked/a.qst")), real + "/a.qst");
    // Folders, links among them, are resolved, but a final file link keeps its own name;
    // CanonicalPath below follows it through to a.qst.
    EXPECT_EQ(PhysicalPath(dir.File("real/x/../link.qst")), real + "/link.qst");
    EXPECT_EQ(CanonicalPath(dir.File("real/link.qst")), real + "/a.qst");
    EXPECT_EQ(PhysicalPath(dir.File("real/new.qst")), real + "/new.qst") << "a missing file keeps its name";
    EXPECT_EQ(PhysicalPath(""), "");
}

} // namespace
