// Under a German locale, which Qt makes the C library's own at start, the
// reader and the results file keep their "." while the summary takes ",".
#include "tests/window/WindowTestKit.h"

#include <QClipboard>
#include <QTemporaryDir>

#include <clocale>
#include <cstring>

class TestGermanLocale : public QObject {
    Q_OBJECT

    // Runs the fixture with a fresh random generator; returns the results file
    // and the clipboard.
    static std::pair<QByteArray, QByteArray> Run(const QString& ResultsFile)
    {
        TFrmMain Form;
        Form.show();
        Edit(Form, "EdtInputData")->setText(QStringLiteral(QUARVEL_TEST_DATA "/InputData.txt"));
        Edit(Form, "EdtOutPutData")->setText(ResultsFile);
        Edit(Form, "EdtNumIteractions")->setText("1000");
        const std::vector<TBoxSeen> Boxes = PressEnter(Edit(Form, "EdtNumIteractions"));
        if (Boxes.size() != 1 || Boxes[0].Icon != QMessageBox::NoIcon) return {};
        return {ReadAll(ResultsFile), QGuiApplication::clipboard()->text().toLocal8Bit()};
    }

private slots:
    void numbersUnderGermanLocale()
    {
        QVERIFY2(std::strcmp(std::localeconv()->decimal_point, ",") == 0, "the German locale is not in effect");
        QTemporaryDir Folder;
        const auto [GermanResults, GermanSummary] = Run(Folder.filePath("german.txt"));
        QVERIFY(GermanSummary.contains("\rObserved Pianka Index: 0,"));
        QVERIFY(GermanSummary.contains("\rObserved Czechanowski Index: 0,"));
        QVERIFY(GermanResults.startsWith("Pianka\tCzechanowski\r\n0."));
        QVERIFY(!GermanResults.contains(','));

        // The same run with the C library in the "C" locale reads and writes alike.
        std::setlocale(LC_ALL, "C");
        const auto [PlainResults, PlainSummary] = Run(Folder.filePath("plain.txt"));
        QCOMPARE(GermanResults, PlainResults);
        QCOMPARE(GermanSummary, PlainSummary);
    }
};

QTEST_MAIN(TestGermanLocale)
#include "test_locale.moc"
