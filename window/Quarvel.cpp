// quarvel: the window program.
#include "UntMainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The program reads no command-line arguments, and neither does Qt: it is
    // handed the program's name alone.
    (void)argc;
    int QtArgc = 1;
    QApplication Application(QtArgc, argv);
    TFrmMain FrmMain;
    FrmMain.show();
    return Application.exec();
}
