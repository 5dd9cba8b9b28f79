// What the application object does for the window: its title, its message
// boxes, and the one place where the error of an event handler ends.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The executable's file name: the caption of every message box.
QString ApplicationTitle();

// A modal box with one OK button and no icon; returns when the user closes it.
void ShowMessageBox(QWidget* Parent, const QString& Text);
// The same with the critical (stop) icon.
void ShowErrorBox(QWidget* Parent, const QString& Text);

// Runs one event handler. An error it raises ends it there and is shown in the
// error box; nothing goes on into Qt's event loop, which is not exception-safe.
void RunHandler(QWidget* Parent, const std::function<void()>& Handler);
