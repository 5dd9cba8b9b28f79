// A run driven from a test: the window's texts are plain strings, the clipboard
// and the message box are recorded.
#pragma once

#include "UntMain.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class TTestRun : public TFrmMainAnalysis {
public:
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
    std::string Write(const std::string& Name, const std::string& Content) const
    {
        std::ofstream(File(Name), std::ios::binary) << Content;
        return File(Name);
    }

    std::filesystem::path Path;

private:
    static inline int Counter = 0;
};

inline std::string ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}
