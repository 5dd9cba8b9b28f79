// A run with its three texts set directly and its summary kept.
#pragma once

#include "UntMain.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class TTestRun : public TFrmMainAnalysis {
public:
    std::string Input, Output, Iterations;
    std::string Summary;

    TTestRun(std::string In, std::string Out, int N)
        : Input(std::move(In)), Output(std::move(Out)), Iterations(std::to_string(N))
    {
        DecimalSeparator = ".";
    }

protected:
    std::string InputDataText() const override { return Input; }
    std::string OutPutDataText() const override { return Output; }
    std::string NumIteractionsText() const override { return Iterations; }
    void CopyToClipboard(const std::string&) override {}
    void ShowMessage(const std::string& Text) override { Summary = Text; }
};

// A fresh folder under the system's temporary folder, named after the test and
// the process (two builds may test at once), removed with its content at the end.
class TTestFolder {
public:
    explicit TTestFolder(const std::string& Name)
        : Path(std::filesystem::temp_directory_path() / ("quarvel-report-" + Name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~TTestFolder()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Path, Ignored);
    }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    std::filesystem::path operator/(const std::string& Name) const { return Path / Name; }
    const std::filesystem::path Path;
};

inline void WriteText(const std::filesystem::path& File, const std::string& Text)
{
    std::ofstream(File, std::ios::binary) << Text;
}

inline std::string ReadText(const std::filesystem::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::stringstream Buffer;
    Buffer << In.rdbuf();
    return Buffer.str();
}
