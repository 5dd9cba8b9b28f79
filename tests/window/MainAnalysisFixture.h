// The window's run driven from a test: the window's texts are plain strings,
// the clipboard and the message box are recorded.
#pragma once

#include "tests/RunFixture.h"
#include "window/UntMainAnalysis.h"

#include <string>
#include <utility>
#include <vector>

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
