// quarvel: the window program.
#include "window/UntMainForm.h"

#include "base/OutputFile.h"

#include <QApplication>
#include <QIcon>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The one line for a display that cannot be used, whatever the reason: Format
// names the display from Name.
void ReportNoDisplay(const char* Format, const char* Name)
{
    char Display[512];
    std::snprintf(Display, sizeof Display, Format, Name ? Name : "");
    std::fprintf(stderr, "quarvel: cannot open the display %s; quarvel-cli runs the same analysis without one.\n",
                 Display);
}

// Qt's messages while the application starts: held back until the start is
// known to work. A platform Qt cannot start (a Wayland display that is not
// there, an unknown QT_QPA_PLATFORM) ends in Qt's fatal message and an abort;
// this ends it with the program's own line and exit code 1 instead.
std::vector<std::string> StartMessages;

void StartMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Type == QtFatalMsg) {
        if (const char* Platform = Env("QT_QPA_PLATFORM"))
            ReportNoDisplay("through QT_QPA_PLATFORM=\"%s\"", Platform);
        else
            ReportNoDisplay("\"%s\"", Env("WAYLAND_DISPLAY") ? Env("WAYLAND_DISPLAY") : Env("DISPLAY"));
        std::_Exit(1);
    }
    std::string Line;
    if (Context.category && std::string(Context.category) != "default") Line.append(Context.category).append(": ");
    Line.append(Message.toStdString()).append("\n");
    StartMessages.push_back(std::move(Line));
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
        ReportNoDisplay("\"%s\"", Env("DISPLAY"));
        return 1;
    }
    RemoveTemporariesOnSignals();
    // The program reads no command-line arguments, and neither does Qt: it is
    // handed the program's name alone.
    int QtArgc = 1;
    const QtMessageHandler Usual = qInstallMessageHandler(StartMessageHandler);
    QApplication Application(QtArgc, argv);
    qInstallMessageHandler(Usual);
    for (const std::string& Message : StartMessages) std::fputs(Message.c_str(), stderr);
    Application.setWindowIcon(QIcon(QStringLiteral(":/quarvel.svg")));
    TFrmMain FrmMain;
    FrmMain.show();
    return Application.exec();
}
