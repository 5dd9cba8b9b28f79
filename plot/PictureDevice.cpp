#include "plot/PictureDevice.h"

#include "base/Errors.h"
#include "plot/NullPlot.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <memory>


namespace {

constexpr int PngScale = 2;  // pixels per drawing unit, for sharp text
constexpr double Dpi = 300;  // of the PNG; the PDF has the same size

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// Qt's notice that XDG_RUNTIME_DIR is unset (usual under CI and sudo) says
// nothing about the picture; every other message goes through.
QtMessageHandler QtDefaultHandler = nullptr;

void QtMessages(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Type == QtWarningMsg && Message.contains("XDG_RUNTIME_DIR")) return;
    QtDefaultHandler(Type, Context, Message);
}

}  // namespace

std::unique_ptr<QGuiApplication> GuiApplication()
{
    // Text needs a GUI application object; the offscreen platform needs no
    // display, and a picture never needs a window.
    if (QGuiApplication::instance()) return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Once for the process: a second handler would pass its messages to itself.
    static const QtMessageHandler Installed = QtDefaultHandler = qInstallMessageHandler(QtMessages);
    (void)Installed;
    static int Argc = 1;
    static char Name[] = "quarvel-cli";
    static char* Argv[] = {Name, nullptr};
    return std::make_unique<QGuiApplication>(Argc, Argv);
}

QColor SpeciesColour(size_t K)
{
    static const QColor Palette[SpeciesColours] = {
        {0, 114, 178}, {213, 94, 0},   {0, 158, 115},  {204, 121, 167},  {230, 159, 0},  {86, 180, 233},
        {0, 0, 0},     {150, 40, 40},  {60, 60, 160},  {110, 110, 20},   {120, 120, 120}, {40, 110, 90}};
    return Palette[K % SpeciesColours];
}

QStringList WrapText(const QString& Text, const QFont& Font, double Width, int MaxLines)
{
    const QFontMetricsF Metrics(Font);
    if (Metrics.horizontalAdvance(Text) <= Width) return {Text};
    const QStringList Words = Text.split(' ', Qt::SkipEmptyParts);
    qsizetype Next = 0;
    const auto Greedy = [&](double Wide) {
        QStringList Lines;
        Next = 0;
        while (Next < Words.size() && Lines.size() < MaxLines) {
            QString Line = Words[Next++];
            while (Next < Words.size() && Metrics.horizontalAdvance(Line + ' ' + Words[Next]) <= Wide)
                Line += ' ' + Words[Next++];
            Lines.push_back(Line);
        }
        return Lines;
    };
    QStringList Lines = Greedy(Width);
    // Lines of like length: the narrowest width that takes every word in as
    // many lines, so that no lone word is left on the last.
    if (Next == Words.size() && Lines.size() > 1) {
        double Narrow = Width;
        for (double Wide = Width * 0.98; Wide > Width / Lines.size(); Wide *= 0.98) {
            const QStringList Tried = Greedy(Wide);
            if (Next < Words.size() || Tried.size() > Lines.size()) break;
            Narrow = Wide;
        }
        Lines = Greedy(Narrow);
    }
    if (Lines.isEmpty()) return {Text};
    const QString Ellipsis(QChar(0x2026));
    if (Next < Words.size()) {
        // Words are left over: the last line gives up words until the
        // ellipsis fits after it.
        QStringList Last = Lines.back().split(' ');
        while (Last.size() > 1 && Metrics.horizontalAdvance(Last.join(' ') + ' ' + Ellipsis) > Width) Last.pop_back();
        Lines.back() = Last.join(' ') + ' ' + Ellipsis;
    }
    for (QString& Line : Lines)
        if (Metrics.horizontalAdvance(Line) > Width) Line = Metrics.elidedText(Line, Qt::ElideMiddle, Width);
    return Lines;
}

std::string PictureBytes(const std::string& FileName, const std::string& Title, QSize Size,
                         const std::function<void(QPainter&)>& Draw, double PdfWidth)
{
    const std::unique_ptr<QGuiApplication> App = GuiApplication();
    QBuffer Bytes;
    Bytes.open(QIODevice::WriteOnly);
    // Each painter is made after its device, so that it ends first.
    if (PlotFileEndsWith(FileName, ".svg")) {
        QSvgGenerator Svg;
        Svg.setOutputDevice(&Bytes);
        Svg.setSize(Size);
        Svg.setViewBox(QRect(QPoint(0, 0), Size));
        Svg.setResolution(96);
        Svg.setTitle(Text(Title));
        QPainter P;
        if (!P.begin(&Svg)) throw EQuarvelError("The picture could not be drawn");
        Draw(P);
        P.end();
    } else if (PlotFileEndsWith(FileName, ".pdf")) {
        QPdfWriter Pdf(&Bytes);
        const QSizeF Inches = PdfWidth > 0 ? QSizeF(Size) * (PdfWidth / Size.width()) : QSizeF(Size) * PngScale / Dpi;
        Pdf.setPageSize(QPageSize(Inches, QPageSize::Inch, QString(), QPageSize::ExactMatch));
        Pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        Pdf.setResolution(static_cast<int>(Dpi));
        Pdf.setTitle(Text(Title));
        Pdf.setCreator("quarvel-cli");
        QPainter P;
        if (!P.begin(&Pdf)) throw EQuarvelError("The picture could not be drawn");
        P.scale(Pdf.width() / static_cast<double>(Size.width()), Pdf.height() / static_cast<double>(Size.height()));
        Draw(P);
        if (!P.end()) throw EQuarvelError("The picture could not be written as PDF");
    } else {
        QImage Image(Size * PngScale, QImage::Format_RGB32);
        Image.setDevicePixelRatio(PngScale);
        // The physical size: a word processor places it 8 inches wide, not 25.
        const int DotsPerMeter = qRound(Dpi / 0.0254);
        Image.setDotsPerMeterX(DotsPerMeter);
        Image.setDotsPerMeterY(DotsPerMeter);
        QPainter P;
        if (!P.begin(&Image)) throw EQuarvelError("The picture could not be drawn");
        Draw(P);
        P.end();
        if (!Image.save(&Bytes, "PNG")) throw EQuarvelError("The picture could not be encoded as PNG");
    }
    return Bytes.data().toStdString();
}
