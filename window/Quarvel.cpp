// quarvel: the window program.
#include "UntMainForm.h"

#include "OutputFile.h"

#include <QApplication>
#include <QIcon>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* Env(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : nullptr;
}

// True unless Qt would go to an X display that cannot be opened, where it
// would abort the program.
bool XDisplayOpens()
{
    if (Env("QT_QPA_PLATFORM") || !Env("DISPLAY")) return true;
    xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
    const bool Opened = xcb_connection_has_error(Connection) == 0;
    xcb_disconnect(Connection);
    return Opened;
}

}  // namespace

int main(int, char** argv)
{
    // Without any display Qt would abort with a message about its plugins.
    if (!Env("DISPLAY") && !Env("WAYLAND_DISPLAY") && !Env("QT_QPA_PLATFORM")) {
        std::fputs("quarvel: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset);"
                   " quarvel-cli runs the same analysis without one.\n", stderr);
        return 1;
    }
    if (!XDisplayOpens()) {
        std::fprintf(stderr, "quarvel: cannot open the display \"%s\"; quarvel-cli runs the same analysis"
                             " without one.\n", Env("DISPLAY"));
        return 1;
    }
    RemoveTemporariesOnSignals();
    // The program reads no command-line arguments, and neither does Qt: it is
    // handed the program's name alone.
    int QtArgc = 1;
    QApplication Application(QtArgc, argv);
    Application.setWindowIcon(QIcon(QStringLiteral(":/quarvel.svg")));
    TFrmMain FrmMain;
    FrmMain.show();
    return Application.exec();
}
