// A run driven from a test: the window's texts are plain strings, the clipboard
// and the message box are recorded.
#pragma once

#include "UntMain.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

class TTestRun : public TFrmMainAnalysis {
public:
    // The summary with ".", whatever the locale the tests run under.
    TTestRun() { DecimalSeparator.assign(1, '.'); }
    TTestRun(std::string In, std::string Out, int N) : TTestRun()
    {
        Input = std::move(In);
        Output = std::move(Out);
        Count = std::to_string(N);
    }

    std::string Input, Output, Count = "100";
    std::vector<std::string> Clipboard, Shown;

protected:
    std::string InputDataText() const override { return Input; }
    std::string OutPutDataText() const override { return Output; }
    std::string NumIteractionsText() const override { return Count; }
    void CopyToClipboard(const std::string& Text) override { Clipboard.push_back(Text); }
    void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
};

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder()
        : Path(std::filesystem::temp_directory_path() /
               ("quarvel-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++)))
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
        for (size_t k = 0; k < Row.size(); ++k) Text << (k ? "\t" : "") << Row[k];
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
