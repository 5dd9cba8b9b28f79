// quarvel: the window program.
#include "UntMainForm.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

int main(int, char** argv)
{
    // Without any display Qt would abort with a message about its plugins.
    const auto Unset = [](const char* Name) { return !std::getenv(Name) || !*std::getenv(Name); };
    if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") && Unset("QT_QPA_PLATFORM")) {
        std::fputs("quarvel: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset);"
                   " quarvel-cli runs the same analysis without one.\n", stderr);
        return 1;
    }
    // The program reads no command-line arguments, and neither does Qt: it is
    // handed the program's name alone.
    int QtArgc = 1;
    QApplication Application(QtArgc, argv);
    Application.setWindowIcon(QIcon(QStringLiteral(":/quarvel.svg")));
    TFrmMain FrmMain;
    FrmMain.show();
    return Application.exec();
}
