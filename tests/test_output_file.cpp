// Outputs replace their targets whole: until Commit() the target keeps its old
// content, and a file never committed leaves nothing behind.
#include "OutputFile.h"
#include "RunFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The names in Folder besides Except: temporaries left behind show here.
std::vector<std::string> OtherFiles(const TempFolder& Folder, const std::set<std::string>& Except)
{
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder.Path))
        if (!Except.count(Entry.path().filename().string())) Names.push_back(Entry.path().filename().string());
    return Names;
}

mode_t Mode(const std::string& Name)
{
    struct stat St {};
    ::stat(Name.c_str(), &St);
    return St.st_mode & 07777;
}

TEST(OutputFile, TheTargetChangesOnlyWhenCommitted)
{
    const TempFolder Dir;
    const std::string Target = Dir.Write("out.txt", "old");
    {
        TOutputFile File(Target, "results file");
        File.Write("new ");
        File.Write(std::string(3 << 20, 'x'));  // past the buffer: on disk, in the temporary
        File.Finish();
        EXPECT_EQ(ReadFile(Target), "old");
        EXPECT_EQ(OtherFiles(Dir, {"out.txt"}).size(), 1u);
        File.Commit();
    }
    EXPECT_EQ(ReadFile(Target), "new " + std::string(3 << 20, 'x'));
    EXPECT_TRUE(OtherFiles(Dir, {"out.txt"}).empty());
}

TEST(OutputFile, AFileNeverCommittedLeavesNoTrace)
{
    const TempFolder Dir;
    const std::string Kept = Dir.Write("kept.txt", "old");
    for (const std::string& Target : {Kept, Dir.File("absent.txt")}) {
        TOutputFile File(Target, "results file");
        File.Write(std::string(2 << 20, 'x'));
    }
    EXPECT_EQ(ReadFile(Kept), "old");
    EXPECT_EQ(OtherFiles(Dir, {}), std::vector<std::string>{"kept.txt"});
}

TEST(OutputFile, PermissionBitsAndLinksAreKept)
{
    const TempFolder Dir;
    const std::string Target = Dir.Write("out.txt", "old");
    fs::create_symlink(Target, Dir.File("link.txt"));
    ::chmod(Target.c_str(), 0640);
    TOutputFile File(Dir.File("link.txt"), "results file");
    File.Write("new");
    File.Commit();
    EXPECT_TRUE(fs::is_symlink(Dir / "link.txt"));
    EXPECT_EQ(ReadFile(Target), "new");
    EXPECT_EQ(Mode(Target), 0640u);

    const mode_t Umask = ::umask(022);
    TOutputFile New(Dir.File("new.txt"), "results file");
    New.Commit();
    ::umask(Umask);
    EXPECT_EQ(Mode(Dir.File("new.txt")), 0644u);
}

TEST(OutputFile, DevicesAreWrittenDirectly)
{
    TOutputFile Null("/dev/null", "results file");
    Null.Write("x");
    Null.Commit();

    TOutputFile Full("/dev/full", "results file");
    Full.Write("x");
    try {
        Full.Finish();
        ADD_FAILURE() << "no error";
    } catch (const EFileError& Error) {
        EXPECT_EQ(Error.WithFileName(), "Results file \"/dev/full\": Disk full");
    }
}

TEST(OutputFile, TargetsThatCannotBeWrittenFailAtOnce)
{
    const TempFolder Dir;
    const struct {
        std::string Target, Message;
    } Cases[] = {
        {Dir.File("no-folder/out.txt"), "Invalid filename"},
        {Dir.Path.string(), "File access denied"},
        {"", "Invalid filename"},
    };
    for (const auto& Case : Cases) {
        try {
            TOutputFile File(Case.Target, "pairs file");
            ADD_FAILURE() << Case.Target << ": no error";
        } catch (const EFileError& Error) {
            EXPECT_EQ(Error.what(), Case.Message);
            EXPECT_EQ(Error.WithFileName(), "Pairs file \"" + Case.Target + "\": " + Case.Message);
        }
    }
    EXPECT_TRUE(OtherFiles(Dir, {}).empty());
}

}  // namespace
