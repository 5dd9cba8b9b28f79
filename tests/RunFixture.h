// What the tests share: runs of the analysis call, temporary folders and
// files, and programs run as a script would.
#pragma once

#include "engine/Analysis.h"
#include "base/OutputFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

// A part of the names of this process's temporary folders that no other
// process running the tests at the same time has.
inline const std::string& ProcessTag()
{
#ifdef _WIN32
    static const std::string Tag = std::to_string(std::random_device{}());
#else
    static const std::string Tag = std::to_string(::getpid());
#endif
    return Tag;
}

// The message of the error Action raises, or "(no error)".
template <class TAction>
std::string ErrorOf(TAction Action)
{
    try {
        Action();
    } catch (const EQuarvelError& Error) {
        return Error.what();
    }
    return "(no error)";
}

// One analysis of M with N randomizations from Seed; Seed, when given, receives
// where the random source was left, also when the run fails.
inline TAnalysisResult RunOn(const TExtMatrix& M, int32_t N, uint32_t Seed = 0, const TRunOptions& Options = {},
                             const TRunHooks& Hooks = {}, uint32_t* SeedAfter = nullptr)
{
    TRandomSource Source{Seed};
    struct TKeep {
        TRandomSource& Source;
        uint32_t* SeedAfter;
        ~TKeep()
        {
            if (SeedAfter) *SeedAfter = Source.Seed;
        }
    } Keep{Source, SeedAfter};
    return RunAnalysis({M, N, Options}, Source, Hooks);
}

// The matrix in File, read as the window reads it.
inline TExtMatrix MatrixOf(const std::string& File)
{
    TExtMatrix M;
    LoadMatrix(File, M);
    return M;
}

// Writes the results file of Run to Path, as the window does.
inline void WriteResultsFile(const std::string& Path, const TAnalysisResult& Run)
{
    TOutputFile File(Path, "results file");
    ExportResults(Run.Randomized, File);
    File.Finish();
    File.Commit();
}

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder()
        : Path(std::filesystem::temp_directory_path() /
               ("quarvel-test-" + ProcessTag() + "-" + std::to_string(Counter++)))
    {
        std::filesystem::create_directories(Path);
    }
    ~TempFolder() { std::filesystem::remove_all(Path); }

    std::string File(const std::string& Name) const { return (Path / Name).string(); }
    std::filesystem::path operator/(const std::string& Name) const { return Path / Name; }
    std::string Write(const std::string& Name, const std::string& Content) const;

    std::filesystem::path Path;

private:
    static inline int Counter = 0;
};

inline void WriteFile(const std::filesystem::path& Name, const std::string& Content)
{
    std::ofstream(Name, std::ios::binary) << Content;
}

// A matrix as an input file: tab-separated, CR LF, every 80-bit value exact
// (21 significant digits read back as the same long double).
inline std::string MatrixText(const TExtMatrix& M)
{
    std::ostringstream Text;
    Text.precision(21);
    for (const TExtVector& Row : M) {
        for (size_t k = 0; k < Row.size(); ++k) Text << (k ? "\t" : "") << ExtToLongDouble(Row[k]);
        Text << "\r\n";
    }
    return Text.str();
}

inline std::string TempFolder::Write(const std::string& Name, const std::string& Content) const
{
    WriteFile(Path / Name, Content);
    return File(Name);
}

inline std::string ReadFile(const std::filesystem::path& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

#ifndef _WIN32
struct TCliResult {
    int Code = -1;
    std::string Out, Err;
};

// Runs Program with Arguments (shell words) in Folder, Environment (NAME=value
// words) set for it, standard output and error captured.
inline TCliResult RunProgram(const std::string& Program, const TempFolder& Folder, const std::string& Arguments,
                             const std::string& Environment = "")
{
    const std::string Command = "cd '" + Folder.Path.string() + "' && " + Environment + " '" + Program + "' " +
                                Arguments + " >stdout.txt 2>stderr.txt";
    const int Status = std::system(Command.c_str());
    return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, ReadFile(Folder / "stdout.txt"),
            ReadFile(Folder / "stderr.txt")};
}
#endif  // _WIN32
