// The main window: the three edits of a run, Run, Exit and the spinner.
#pragma once

#include "window/UntMainAnalysis.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FrmMain;
}

// A dialog, so that Enter in any edit presses the default button Run, and a
// focused button answers Enter itself.
class TFrmMain : public QDialog, public TFrmMainAnalysis {
    Q_OBJECT

public:
    explicit TFrmMain(QWidget* Parent = nullptr);
    ~TFrmMain() override;

    void FormCreate();
    // BtnRunClick is the run of TFrmMainAnalysis.
    void BtnExitClick();

protected:
    std::string InputDataText() const override;
    std::string OutPutDataText() const override;
    std::string NumIteractionsText() const override;
    void CopyToClipboard(const std::string& Text) override;
    void ShowMessage(const std::string& Text) override;

    void keyPressEvent(QKeyEvent* Event) override;

private:
    // The controls, made from the stored layout UntMainForm.ui.
    std::unique_ptr<Ui::FrmMain> Form;
};
