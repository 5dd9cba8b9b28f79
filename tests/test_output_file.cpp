// Outputs replace their targets whole: until Commit() the target keeps its old
// content, and a file never committed leaves nothing behind.
#include "base/Files.h"
#include "base/OutputFile.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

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

#ifndef _WIN32
mode_t Mode(const std::string& Name)
{
    struct stat St {};
    ::stat(Name.c_str(), &St);
    return St.st_mode & 07777;
}
#endif

TEST(OutputFile, TheTargetChangesOnlyWhenCommitted)
{
    const TempFolder Dir;
    const std::string Target = Dir.Write("out.txt", "old");
    {
        TOutputFile File(Target, "results file");
        File.Write("new ");
        File.Write(std::string(3 << 20, 'x'));  // past the buffer: on disk, in the temporary
        // After Finish() but before Commit() the folder holds two names: the untouched target and
        // one temporary beside it.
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
    // One target exists and one does not. Each File is destroyed at the end of its pass without
    // Commit(), which has to discard 2 MiB of output.
    for (const std::string& Target : {Kept, Dir.File("absent.txt")}) {
        TOutputFile File(Target, "results file");
        File.Write(std::string(2 << 20, 'x'));
    }
    EXPECT_EQ(ReadFile(Kept), "old");
    // The exact list proves two things: no temporary remains, and absent.txt was never created.
    EXPECT_EQ(OtherFiles(Dir, {}), std::vector<std::string>{"kept.txt"});
}

// Two files are two files, whatever their names; one file is one file by any
// name (MinGW's stat gives every file inode 0, so that an identity made from it
// would find any two files the same).
TEST(OutputFile, FilesAreToldApartByIdentity)
{
    const TempFolder Dir;
    const std::string A = Dir.Write("a.txt", "a"), B = Dir.Write("b.txt", "b");
    fs::create_hard_link(A, Dir / "a-again.txt");
    EXPECT_FALSE(SameFile(A, B));
    EXPECT_NE(FileIdentity(A), FileIdentity(B));
    EXPECT_TRUE(SameFile(A, Dir.File("a-again.txt")));
    EXPECT_EQ(FileIdentity(A), FileIdentity(Dir.File("a-again.txt")));
    EXPECT_TRUE(SameFile(Dir.File("new.txt"), (Dir.Path / "." / "new.txt").string()));
    TRunOutputs Files;
    EXPECT_EQ(ErrorOf([&] { Files.Open({{A, "input file"}}, {{B, "results file"}, {Dir.File("c.txt"), "pairs file"}}); }),
              "(no error)");
    EXPECT_EQ(ErrorOf([&] { Files.Open({{A, "input file"}}, {{Dir.File("a-again.txt"), "results file"}}); }),
              "The results file would overwrite the input file");
}

#ifdef _WIN32
// Windows cannot follow a moved folder as a descriptor does: the folder of an
// output is held, so that it stays where its name leads until the output ends.
TEST(OutputFile, TheFolderOfAnOutputStaysInPlace)
{
    const TempFolder Dir;
    fs::create_directory(Dir / "pd");
    {
        TOutputFile File(Dir.File("pd/pairs.txt"), "pairs file");
        File.Write("new");
        std::error_code Failed;
        fs::rename(Dir / "pd", Dir / "moved", Failed);
        EXPECT_TRUE(Failed);
        File.Commit();
    }
    EXPECT_EQ(ReadFile(Dir / "pd/pairs.txt"), "new");
    fs::rename(Dir / "pd", Dir / "moved");
}
#else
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

    // A link to a file not made yet, directly or through a second link into a
    // folder: the links stay, the file is made where they lead.
    fs::create_directory(Dir / "sub");
    fs::create_symlink("nowhere.txt", Dir / "dangling.txt");
    fs::create_symlink("sub/chain.txt", Dir / "chain.txt");
    fs::create_symlink("later.txt", Dir / "sub/chain.txt");
    for (const auto& [Link, Made] : {std::pair{"dangling.txt", "nowhere.txt"}, {"chain.txt", "sub/later.txt"}}) {
        TOutputFile Linked(Dir.File(Link), "results file");
        Linked.Write(Link);
        Linked.Commit();
        EXPECT_TRUE(fs::is_symlink(Dir / Link)) << Link;
        EXPECT_EQ(ReadFile(Dir / Made), Link);
    }
    EXPECT_TRUE(fs::is_symlink(Dir / "sub/chain.txt"));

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

    // On Linux each write to this device fails for lack of space. The single byte waits in the
    // buffer, so the error must surface in Finish(); one thrown by Write() would escape the try
    // block and fail the test.
    TOutputFile Full("/dev/full", "results file");
    Full.Write("x");
    try {
        Full.Finish();
        ADD_FAILURE() << "no error";
    } catch (const EFileError& Error) {
        EXPECT_STREQ(Error.what(), "Disk full");
        EXPECT_EQ(Error.WithFileName(), "Results file \"/dev/full\": Disk full; free some space or write the file elsewhere");
    }
}

TEST(OutputFile, TargetsThatCannotBeWrittenFailAtOnce)
{
    const TempFolder Dir;
    fs::create_symlink("loop.txt", Dir / "loop.txt");
    const struct {
        std::string Target, Message, Detail;  // what the window shows, and what a host with room adds
    } Cases[] = {
        {Dir.File("no-folder/out.txt"), "Invalid filename",
         "There is no folder \"" + Dir.File("no-folder") + "\"; check the path, and make an output's folders before the run"},
        {Dir.File("loop.txt/out.txt"), "Too many levels of symbolic links",
         "Too many levels of symbolic links; a link may lead back to itself"},
        {Dir.Path.string(), "File access denied", "It is a folder; give the name of a file"},
        {"", "Invalid filename", ""},
        {Dir.File("loop.txt"), "Too many levels of symbolic links",
         "Too many levels of symbolic links; a link may lead back to itself"},
        {"/dev/fd/97", "Bad file descriptor", "Bad file descriptor: it names descriptor 97, which is not open"},
        {"/dev/stdin", "Bad file descriptor", "Bad file descriptor: it names descriptor 0, which is open for reading only"},
    };
    // Descriptor 0 opened for reading, whatever the test runner left there.
    const int Saved = ::dup(0);
    ::close(0);
    ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
    for (const auto& Case : Cases) {
        try {
            TOutputFile File(Case.Target, "pairs file");
            ADD_FAILURE() << Case.Target << ": no error";
        } catch (const EFileError& Error) {
            EXPECT_EQ(Error.what(), Case.Message);
            EXPECT_EQ(Error.WithFileName(),
                      "Pairs file \"" + Case.Target + "\": " + (Case.Detail.empty() ? Case.Message : Case.Detail));
        }
    }
    ::dup2(Saved, 0);
    ::close(Saved);
    fs::remove(Dir / "loop.txt");
    EXPECT_TRUE(OtherFiles(Dir, {}).empty());
}

// Root replacing another user's file gives the replacement back to that user.
TEST(OutputFile, TheReplacementKeepsOwnerAndGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const TempFolder Dir;
    const std::string Target = Dir.Write("out.txt", "old");
    ASSERT_EQ(::chown(Target.c_str(), 65534, 65534), 0);
    ::chmod(Target.c_str(), 0604);
    TOutputFile File(Target, "results file");
    File.Write("new");
    File.Commit();
    struct stat St {};
    ASSERT_EQ(::stat(Target.c_str(), &St), 0);
    EXPECT_EQ(St.st_uid, 65534u);
    EXPECT_EQ(St.st_gid, 65534u);
    EXPECT_EQ(St.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(Target), "new");
}

// A target that can no longer be replaced when the run ends: found before the
// first rename, so that every output keeps its old content, and the
// temporaries go wherever their folder went.
TEST(OutputFile, ASetIsReplacedOnlyWhenEveryFileCanBe)
{
    const TempFolder Dir;
    const auto Faults = {
        std::pair<std::string, std::function<void()>>{"folder moved", [&] { fs::rename(Dir / "pd", Dir / "moved"); }},
        {"folder replaced", [&] { fs::rename(Dir / "pd", Dir / "moved"), fs::create_directory(Dir / "pd"); }},
        {"temporary removed", [&] {
             for (const auto& Entry : fs::directory_iterator(Dir / "pd"))
                 if (Entry.path().filename().string().starts_with(".")) fs::remove(Entry.path());
         }},
        {"target made a folder", [&] { fs::remove(Dir / "pd/pairs.txt"), fs::create_directory(Dir / "pd/pairs.txt"); }},
    };
    for (const auto& [Name, Fault] : Faults) {
        SCOPED_TRACE(Name);
        fs::remove_all(Dir / "moved");
        fs::remove_all(Dir / "pd");
        fs::create_directory(Dir / "pd");
        Dir.Write("out.txt", "old results");
        Dir.Write("pd/pairs.txt", "old pairs");
        {
            TRunOutputs Files;
            Files.Open({}, {{Dir.File("out.txt"), "results file"}, {Dir.File("pd/pairs.txt"), "pairs file"}});
            Files[0].Write("new results");
            Files[1].Write("new pairs");
            Files.Finish();
            Fault();
            try {
                Files.Commit();
                ADD_FAILURE() << "no error";
            } catch (const EFileError& Error) {
                EXPECT_EQ(Error.FileName, Dir.File("pd/pairs.txt"));
            }
        }
        EXPECT_EQ(ReadFile(Dir / "out.txt"), "old results");
        const fs::path Pairs = fs::exists(Dir / "moved") ? Dir / "moved" : Dir / "pd";
        if (Name != std::string("target made a folder")) {
            EXPECT_EQ(ReadFile(Pairs / "pairs.txt"), "old pairs");
        }
        EXPECT_EQ(OtherFiles(Dir, {"out.txt", "pd", "moved"}), std::vector<std::string>{});
        for (const fs::path& Folder : {Dir / "pd", Dir / "moved"}) {
            if (!fs::exists(Folder)) continue;
            for (const auto& Entry : fs::directory_iterator(Folder))
                EXPECT_FALSE(Entry.path().filename().string().starts_with(".")) << Entry.path();
        }
    }
}

#endif  // _WIN32

}  // namespace
