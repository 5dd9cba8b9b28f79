// The main window on Qt's offscreen platform: its controls, its keys, its
// spinner, and the boxes and clipboard a run ends with.
#include "window/UntApplication.h"
#include "tests/window/WindowTestKit.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace {

// Drives a real TFrmMain with keys and clicks and checks its layout, its spinner, and the files,
// clipboard and message boxes that runs leave behind. init puts each test in a new temporary
// current folder with a new window, so the relative default file names resolve there, and cleanup
// undoes both. A slot ending in _data fills a table, and the slot of the same name runs once per
// row, with init and cleanup around each row. A run ends in a modal box that would block the test,
// so runs are started through PressEnter, which closes the boxes and returns what they showed.
const QString Fixture = QStringLiteral(QUARVEL_TEST_DATA "/InputData.txt");
const QString EqualRows = QStringLiteral(QUARVEL_TEST_DATA "/Equal.txt");

// The summary of a matrix whose rows are all equal and constant: every
// randomization ties with the observed values.
std::string EqualRowsSummary(const std::string& N)
{
    // Lines end in a bare \r, as on the clipboard; for the box's text the caller must turn them
    // into \n. N appears twice because every randomization ties for both indices.
    return "Quarvel Null Model Finished!\r"
           "\r"
           "Observed Pianka Index: 1\r"
           "Observed Czechanowski Index: 1\r"
           "\r"
           "Pianka: Randomizations less than observed: 0\r"
           "Pianka: Randomizations equal to the observed: " + N + "\r"
           "Pianka: Randomizations higher than the observed: 0\r"
           "\r"
           "Czechanowski: Randomizations less than observed: 0\r"
           "Czechanowski: Randomizations equal to the observed: " + N + "\r"
           "Czechanowski: Randomizations higher than the observed: 0\r"
           "\r"
           "Analytical results copied to the clipboard (Use MS Word to paste)\r"
           "Detailed results exported to the file specified.";
}

// The number at the end of each line of the summary box's text.
QList<qlonglong> CountsOf(const QString& BoxText)
{
    // Takes the last word of each line that mentions "Randomizations", which gives less, equal and
    // higher for Pianka and then for Czechanowski. It splits at \n, so it suits the box's text and
    // not the clipboard's. A last word that is no number would count as 0.
    QList<qlonglong> Counts;
    for (const QString& Line : BoxText.split(QLatin1Char('\n')))
        if (Line.contains(QLatin1String("Randomizations"))) Counts << Line.section(QLatin1Char(' '), -1).toLongLong();
    return Counts;
}

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<TFrmMain> Form;
    // The current folder belongs to the whole process, so it is kept here for cleanup to put back.
    QString StartFolder;

private slots:
    // A fresh window for every test, in a fresh current folder.
    void init()
    {
        StartFolder = QDir::currentPath();
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(Folder->path()));
        Form = std::make_unique<TFrmMain>();
        Form->show();
        Form->activateWindow();
        // QApplication::focusWidget() is null until a window of the program is active, and several
        // tests send their keys to it.
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }

    // The order matters: the window goes first, and the process leaves the temporary folder before
    // that folder is deleted.
    void cleanup()
    {
        Form.reset();
        QDir::setCurrent(StartFolder);
        Folder.reset();
    }

    void window()
    {
        QCOMPARE(Form->windowTitle(), QStringLiteral("Quarvel Null Model"));
        QCOMPARE(Form->size(), QSize(271, 173));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(Form->minimumSize(), Form->maximumSize());
        QCOMPARE(Form->pos(), QPoint(0, 0));
        QCOMPARE(Form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(Form->font().pixelSize(), 11);
        QCOMPARE(Form->backgroundRole(), QPalette::Button);
        QVERIFY(Button(*Form, "BtnRun")->isDefault());
        // The message boxes' title is the program's file name, not the window's caption.
        QCOMPARE(ApplicationTitle(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    void controls_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Class");
        QTest::addColumn<QRect>("Geometry");
        QTest::addColumn<QString>("Text");
        // The control's name serves both as the row's tag and as its first column.
        const auto Row = [](const char* Name, const char* Class, QRect Geometry, const char* Text) {
            QTest::newRow(Name) << Name << Class << Geometry << Text;
        };
        // Geometry is x, y, width, height within the window. The captions are compared letter for
        // letter, so their spelling here must match the window's.
        Row("LblInputData", "QLabel", {8, 8, 172, 13}, "Inputa Data Matrix (Species X Time)");
        Row("EdtInputData", "QLineEdit", {8, 24, 253, 21}, "InputData.txt");
        Row("LblOutPutData", "QLabel", {8, 48, 220, 13}, "OutPut Data Matrix (Iteraction x Niche Index)");
        Row("EdtOutPutData", "QLineEdit", {8, 64, 253, 21}, "OutPutData.txt");
        Row("LblNumIteractions", "QLabel", {8, 88, 109, 13}, "Number of Iteractions:");
        Row("EdtNumIteractions", "QLineEdit", {8, 104, 83, 21}, "10000");
        Row("BtnRun", "QPushButton", {61, 139, 75, 25}, "Run!");
        Row("BtnExit", "QPushButton", {142, 139, 75, 25}, "Exit");
    }

    void controls()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Class);
        QFETCH(QRect, Geometry);
        QFETCH(QString, Text);
        auto* Control = Form->findChild<QWidget*>(Name);
        QVERIFY(Control);
        QCOMPARE(Control->metaObject()->className(), Class);
        // Labels, edits and buttons all have a "text" property, so one check serves the three
        // classes.
        QCOMPARE(Control->property("text").toString(), Text);
        if (Class != QLatin1String("QLabel")) {
            QCOMPARE(Control->geometry(), Geometry);
            return;
        }
        // A label may grow to its text where Tahoma is missing, never shrink.
        QCOMPARE(Control->pos(), Geometry.topLeft());
        QCOMPARE(Control->height(), Geometry.height());
        QVERIFY(Control->width() >= Geometry.width());
        QVERIFY(Control->width() >= Control->fontMetrics().horizontalAdvance(Text));
        // right() is x + width - 1: for LblOutPutData at its least width, 8 + 220 - 1 = 227,
        // inside the window's 271.
        QVERIFY(Control->geometry().right() < Form->width());
    }

    void spinnerSettings()
    {
        QWidget* UpDown = Form->findChild<QWidget*>("UpDown1");
        QVERIFY(UpDown);
        // The spinner touches the count edit's right edge: 8 + 83 = 91, with the same top and
        // height.
        QCOMPARE(UpDown->geometry(), QRect(91, 104, 16, 21));
        QCOMPARE(UpDown->property("minimum").toInt(), 1000);
        QCOMPARE(UpDown->property("maximum").toInt(), 32700);
        QCOMPARE(UpDown->property("singleStep").toInt(), 100);
        // The same number as the count edit's starting text, so the first step goes on from what
        // the user sees.
        QCOMPARE(UpDown->property("position").toInt(), 10000);
    }

    void tabOrder()
    {
        QCOMPARE(QApplication::focusWidget(), Edit(*Form, "EdtInputData"));
        QStringList Visited;
        // Five steps for five stops: the last one shows that Tab wraps round to the first edit.
        // The spinner must not take a stop of its own.
        for (int Step = 0; Step < 5; ++Step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(Visited, QStringList({"EdtOutPutData", "EdtNumIteractions", "BtnRun", "BtnExit", "EdtInputData"}));
    }

    // Enter in any edit runs with the window's texts, relative to the current
    // folder; the summary reaches the clipboard byte for byte and the box with
    // line breaks.
    void enterRuns_data()
    {
        QTest::addColumn<QString>("Focus");
        // An empty name leaves the focus where a new window puts it, in the input edit.
        QTest::newRow("at start") << QString();
        QTest::newRow("in the results edit") << "EdtOutPutData";
        QTest::newRow("in the count edit") << "EdtNumIteractions";
    }

    void enterRuns()
    {
        QFETCH(QString, Focus);
        // The copy gets the input edit's default name in the current folder, so the run needs no
        // typing.
        QVERIFY(QFile::copy(EqualRows, "InputData.txt"));
        if (!Focus.isEmpty()) Form->findChild<QWidget*>(Focus)->setFocus();

        const std::vector<TBoxSeen> Boxes = PressEnter(QApplication::focusWidget());

        const std::string Expected = EqualRowsSummary("10000");
        QCOMPARE(Boxes.size(), size_t{1});
        QCOMPARE(Boxes[0].Title, ApplicationTitle());
        QCOMPARE(Boxes[0].Icon, QMessageBox::NoIcon);
        QCOMPARE(Boxes[0].Buttons, 1);
        // The box must show \n where the clipboard text, checked next, keeps its \r.
        QCOMPARE(Boxes[0].Text, QString::fromStdString(Expected).replace('\r', '\n'));
        QCOMPARE(QGuiApplication::clipboard()->text().toLocal8Bit(), QByteArray::fromStdString(Expected));
        const QByteArray Results = ReadAll("OutPutData.txt");
        // The heading and 10000 records are 10001 lines, with a line end between them but none
        // after the last.
        QCOMPARE(Results.count("\r\n"), 10000);
        QVERIFY(Results.endsWith("\r\n1.0000\t1.0000"));
    }

    void escapeKeepsTheWindow()
    {
        // Escape closes an ordinary QDialog; here it must do nothing, whether an edit or a button
        // has the focus.
        QTest::keyClick(Edit(*Form, "EdtInputData"), Qt::Key_Escape);
        Button(*Form, "BtnExit")->setFocus();
        QTest::keyClick(Button(*Form, "BtnExit"), Qt::Key_Escape);
        QVERIFY(Form->isVisible());
    }

    void spinner_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Action");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("up arrow") << "10000" << "up arrow" << "10100";
        QTest::newRow("down arrow") << "10000" << "down arrow" << "9900";
        QTest::newRow("Up key") << "10000" << "Up key" << "10100";
        QTest::newRow("Down key") << "10000" << "Down key" << "9900";
        QTest::newRow("up arrow at the maximum") << "32700" << "up arrow" << "32700";
        // 32650 + 100 = 32750 is cut back to the maximum, so the last step may be shorter than
        // 100.
        QTest::newRow("Up key just below the maximum") << "32650" << "Up key" << "32700";
        QTest::newRow("down arrow at the minimum") << "1000" << "down arrow" << "1000";
        QTest::newRow("Down key at the minimum") << "1000" << "Down key" << "1000";
        // The step comes before the limits: 500 + 100 = 600 is raised to 1000. Limiting first
        // would give 1100. In the same way 99999 - 100 = 99899 drops to 32700 in the next row.
        QTest::newRow("typed below the range") << "500" << "up arrow" << "1000";
        QTest::newRow("typed above the range") << "99999" << "down arrow" << "32700";
        QTest::newRow("blanks around the number") << " 2000 " << "down arrow" << "1900";
        // Text that is no number is passed over, and the step starts from the spinner's position,
        // still 10000 in a new window. The "12,000" of the next row counts as such text too.
        QTest::newRow("not a number") << "abc" << "up arrow" << "10100";
        QTest::newRow("thousands separator") << "12,000" << "down arrow" << "9900";
    }

    void spinner()
    {
        QFETCH(QString, Typed);
        QFETCH(QString, Action);
        QFETCH(QString, Expected);
        QLineEdit* Count = Edit(*Form, "EdtNumIteractions");
        TypeInto(Count, Typed);
        Step(Action);
        QCOMPARE(Count->text(), Expected);
        // Clicking an arrow must not take the focus away from the edit.
        QCOMPARE(QApplication::focusWidget(), Count);
    }

    // The first step moves the position from 20000 to 20100. "many" cannot replace it, so the
    // second step gives 20200 and not 10100.
    void spinnerStepsFromItsLastPositionPastText()
    {
        QLineEdit* Count = Edit(*Form, "EdtNumIteractions");
        TypeInto(Count, "20000");
        Step("up arrow");
        TypeInto(Count, "many");
        Step("up arrow");
        QCOMPARE(Count->text(), QStringLiteral("20200"));
    }

    void typedCountIsUsedAsTyped()
    {
        Edit(*Form, "EdtInputData")->setText(Fixture);
        // 500 is below the spinner's minimum of 1000, which limits steps but not a typed count.
        TypeInto(Edit(*Form, "EdtNumIteractions"), "500");
        const std::vector<TBoxSeen> Boxes = PressEnter(Edit(*Form, "EdtNumIteractions"));
        QCOMPARE(Boxes.size(), size_t{1});
        const QList<qlonglong> Counts = CountsOf(Boxes[0].Text);
        QCOMPARE(Counts.size(), 6);
        // Each randomization falls into exactly one of less, equal and higher, so each index's
        // three counts add up to the iterations.
        QCOMPARE(Counts[0] + Counts[1] + Counts[2], 500);
        QCOMPARE(Counts[3] + Counts[4] + Counts[5], 500);
        QCOMPARE(ReadAll("OutPutData.txt").count("\r\n"), 500);
    }

    // An error shows in the stop box with its full stop; the window is then as
    // before and the next run works.
    void errorBox_data()
    {
        QTest::addColumn<QString>("Input");
        QTest::addColumn<QString>("Output");
        QTest::addColumn<QString>("Count");
        QTest::addColumn<QString>("Message");
        QTest::newRow("missing input") << "missing.txt" << "OutPutData.txt" << "10000" << "File not found.";
        // Both texts are bad, and the input's error is the one shown.
        QTest::newRow("missing input, bad count") << "missing.txt" << "OutPutData.txt" << "x" << "File not found.";
        QTest::newRow("count with a blank")
            << Fixture << "OutPutData.txt" << "10 000" << "'10 000' is not a valid integer value.";
        // The tags must come back as typed; escaping them for display would change the box's text.
        QTest::newRow("count that looks like markup")
            << Fixture << "OutPutData.txt" << "<b>2</b>" << "'<b>2</b>' is not a valid integer value.";
        QTest::newRow("results folder missing") << Fixture << "no/such/out.txt" << "1000" << "Invalid filename.";
    }

    void errorBox()
    {
        QFETCH(QString, Input);
        QFETCH(QString, Output);
        QFETCH(QString, Count);
        QFETCH(QString, Message);
        Edit(*Form, "EdtInputData")->setText(Input);
        Edit(*Form, "EdtOutPutData")->setText(Output);
        TypeInto(Edit(*Form, "EdtNumIteractions"), Count);

        std::vector<TBoxSeen> Boxes = PressEnter(Edit(*Form, "EdtNumIteractions"));
        QCOMPARE(Boxes.size(), size_t{1});
        QCOMPARE(Boxes[0].Text, Message);
        QCOMPARE(Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(Boxes[0].Title, ApplicationTitle());
        QCOMPARE(Boxes[0].Buttons, 1);
        QVERIFY(Form->isVisible());
        // A failed run leaves the typed count in place for the user to correct.
        QCOMPARE(Edit(*Form, "EdtNumIteractions")->text(), Count);

        // The same window is used again on purpose, to show that an error leaves nothing behind
        // that would stop a good run.
        Edit(*Form, "EdtInputData")->setText(Fixture);
        Edit(*Form, "EdtOutPutData")->setText("OutPutData.txt");
        TypeInto(Edit(*Form, "EdtNumIteractions"), "1000");
        Boxes = PressEnter(Edit(*Form, "EdtNumIteractions"));
        QCOMPARE(Boxes.size(), size_t{1});
        QCOMPARE(Boxes[0].Icon, QMessageBox::NoIcon);
        QVERIFY(Boxes[0].Text.startsWith("Quarvel Null Model Finished!\n"));
    }

    // Exit and the close box both end the event loop, and so the program.
    void exitEndsTheProgram_data()
    {
        QTest::addColumn<bool>("WithExit");
        QTest::newRow("Exit") << true;
        QTest::newRow("close box") << false;
    }

    void exitEndsTheProgram()
    {
        QFETCH(bool, WithExit);
        // exec() below does not return until the loop ends, so the click or close is queued first
        // and happens once the loop is running.
        QTimer::singleShot(0, Form.get(), [this, WithExit] {
            if (WithExit)
                QTest::mouseClick(Button(*Form, "BtnExit"), Qt::LeftButton);
            else
                Form->close();
        });
        // If neither way ends the loop, this one does after five seconds with code 1, so the test
        // fails instead of hanging.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!Form->isVisible());
    }

private:
    // The spinner is 16 by 21, so x = 8 is its middle, y = 4 lies in the upper arrow and y = 16 in
    // the lower one. Keys go to the count edit, not to the spinner. Any action other than the
    // three named here is taken as the Down key, so a misspelt one would not be noticed.
    void Step(const QString& Action)
    {
        QLineEdit* Count = Edit(*Form, "EdtNumIteractions");
        QWidget* UpDown = Form->findChild<QWidget*>("UpDown1");
        if (Action == QLatin1String("up arrow"))
            QTest::mouseClick(UpDown->childAt(8, 4), Qt::LeftButton);
        else if (Action == QLatin1String("down arrow"))
            QTest::mouseClick(UpDown->childAt(8, 16), Qt::LeftButton);
        else
            QTest::keyClick(Count, Action == QLatin1String("Up key") ? Qt::Key_Up : Qt::Key_Down);
    }
};

// Supplies main(), which creates the QApplication that the window needs before it runs the slots.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
