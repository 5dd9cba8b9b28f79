#include "window/UntApplication.h"

#include "base/UntFuncs.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <exception>
#include <new>

namespace {

void ShowBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text)
{
    QMessageBox Box(Icon, ApplicationTitle(), Text, QMessageBox::Ok, Parent);
    // A file name or a typed count in a message must not be read as markup.
    Box.setTextFormat(Qt::PlainText);
    Box.button(QMessageBox::Ok)->setIcon(QIcon());
    Box.exec();
}

}  // namespace

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

void ShowMessageBox(QWidget* Parent, const QString& Text) { ShowBox(Parent, QMessageBox::NoIcon, Text); }

void ShowErrorBox(QWidget* Parent, const QString& Text) { ShowBox(Parent, QMessageBox::Critical, Text); }

void RunHandler(QWidget* Parent, const std::function<void()>& Handler)
{
    try {
        Handler();
    } catch (const std::bad_alloc&) {
        ShowErrorBox(Parent, QString::fromStdString(ErrorDisplayText(OutOfMemoryMessage)));
    } catch (const std::exception& Error) {
        // EQuarvelError, and whatever else the standard library may raise:
        // shown alike, and the window goes on.
        ShowErrorBox(Parent, QString::fromStdString(ErrorDisplayText(Error.what())));
    }
}
