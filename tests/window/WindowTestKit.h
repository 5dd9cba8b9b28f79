// Driving the main window from a test as its user would: keys, clicks, and the
// message boxes a run ends with.
#pragma once

#include "window/UntMainForm.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

struct TBoxSeen {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    qsizetype Buttons = 0;
};

// While it lives, records every message box that opens and closes it with Enter.
class TBoxCloser {
public:
    TBoxCloser()
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] { CloseOpenBox(); });
        Timer.start(5);
    }
    std::vector<TBoxSeen> Seen;

private:
    void CloseOpenBox()
    {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible()) return;
        Seen.push_back({Box->windowTitle(), Box->text(), Box->icon(), Box->buttons().size()});
        QTest::keyClick(Box, Qt::Key_Return);
    }
    QTimer Timer;
};

inline QLineEdit* Edit(TFrmMain& Form, const char* Name) { return Form.findChild<QLineEdit*>(Name); }

inline QPushButton* Button(TFrmMain& Form, const char* Name) { return Form.findChild<QPushButton*>(Name); }

// Replaces an edit's text the way a user does: select all, type.
inline void TypeInto(QLineEdit* Target, const QString& Text)
{
    Target->setFocus();
    Target->selectAll();
    QTest::keyClicks(Target, Text);
}

// Presses Enter in Target and returns the boxes the run opened.
inline std::vector<TBoxSeen> PressEnter(QWidget* Target)
{
    TBoxCloser Closer;
    QTest::keyClick(Target, Qt::Key_Return);
    return Closer.Seen;
}

inline QByteArray ReadAll(const QString& FileName)
{
    QFile File(FileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}
