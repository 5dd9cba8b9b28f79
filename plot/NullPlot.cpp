/*
 * Draws histograms of randomized values side by side under one title and returns the bytes of a
 * picture file. The input is checked first, then the size is worked out, and DrawAll paints the
 * heading and calls DrawPanel once for each panel. Sizing and drawing go through the same helpers
 * for line breaks and heading height, so both see the same layout and a change to a helper moves
 * both. Text is measured along the way, so a Qt application object has to exist before the layout
 * starts.
 */
#include "plot/NullPlot.h"

#include "plot/PictureDevice.h"
#include "stats/ReportFiles.h"
#include "base/UntFuncs.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PanelWidth = 600;
constexpr int PanelHeight = 460;
constexpr int TitleHeight = 40;
constexpr int SubtitleHeight = 22;
constexpr int TitleLine = 22;  // each line of the title after its first

const QColor BarFill(190, 200, 214);
const QColor BarEdge(110, 124, 146);
const QColor ObservedColor(200, 30, 30);
const QColor QuantileColor(30, 90, 200);

QString Text(const std::string& Value) { return QString::fromStdString(Value); }
QString Number(double Value, int Digits = 6) { return QString::number(Value, 'g', Digits); }

// Round steps of 1, 2 or 5 times a power of ten, about Wanted of them in Span.
double NiceStep(double Span, int Wanted)
{
    // The step is rounded up, so no more than Wanted steps fit: a Span of 37 with 5 wanted gives
    // Raw 7.4 and Power 1, passes 1, 2 and 5 and returns 10. Span must be above zero, as the
    // logarithm has no finite value at 0.
    const double Raw = Span / Wanted;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double Factor : {1.0, 2.0, 5.0})
        if (Raw <= Factor * Power) return Factor * Power;
    return 10.0 * Power;
}

// Decimals needed to print multiples of Step: 0.05 has a logarithm of about -1.3, floored to -2,
// so 2 decimals; 20 gives 0. The 1e-9 keeps a power of ten such as 0.001 from falling just below
// its whole logarithm and gaining a digit.
int DecimalsOf(double Step) { return std::max(0, static_cast<int>(-std::floor(std::log10(Step) + 1e-9))); }

struct TRange {
    double Lo, Hi;
    double Span() const { return Hi - Lo; }
};

// Works in a fixed order: counts, then axis ranges, then the mappings Px and Py that all later
// drawing uses. Panel.Simulated must hold at least one value, as the iterators to its extremes are
// dereferenced at once; NullPlotBytes refuses an empty one.
void DrawPanel(QPainter& P, const QRectF& Area, const TPlotPanel& Panel)
{
    const TNullStats& S = Panel.Stats;
    const auto [MinIt, MaxIt] = std::minmax_element(Panel.Simulated.begin(), Panel.Simulated.end());
    const TRange Data{*MinIt, *MaxIt};

    // Bins cover the randomized values (Rice's rule for their number); the
    // axis also takes in the observed value, which may lie far outside them.
    // A spread too narrow for 50 bins to have a width counts as none.
    const bool Spread = Data.Span() / 50 > 0;
    // With N = 100 the cube root is 4.64, doubled 9.28, so 10 bins. N sets only the number of
    // bins; the counts come from Simulated itself.
    const int Bins = Spread ? std::clamp(static_cast<int>(std::ceil(2 * std::cbrt(S.N))), 5, 50) : 1;
    // Without a spread the one bin is 0.2 % of the value wide, at least 0.002, and centred on it:
    // values all equal to 5 give a bin from 4.995 to 5.005. The width must stay above zero, as it
    // divides below.
    const double BinWidth = Spread ? Data.Span() / Bins : std::max(std::fabs(Data.Lo), 1.0) * 0.002;
    const double BinLo = Spread ? Data.Lo : Data.Lo - BinWidth / 2;
    std::vector<int64_t> Counts(static_cast<size_t>(Bins), 0);
    for (const double X : Panel.Simulated) {
        // The largest value falls on the upper edge of the last bin: with 10 bins it yields index
        // 10, which the clamp moves back to 9.
        const auto Bin = static_cast<int>((X - BinLo) / BinWidth);
        ++Counts[static_cast<size_t>(std::clamp(Bin, 0, Bins - 1))];
    }
    const int64_t MaxCount = *std::max_element(Counts.begin(), Counts.end());

    TRange X{std::min(BinLo, S.Observed), std::max(BinLo + Bins * BinWidth, S.Observed)};
    const double Pad = X.Span() * 0.05;
    X = {X.Lo - Pad, X.Hi + Pad};
    if (X.Span() < 10 * BinWidth) {  // a lone bar stays a bar, not a block
        // Widening about the middle keeps everything that was in the range inside it.
        const double Middle = (X.Lo + X.Hi) / 2;
        X = {Middle - 5 * BinWidth, Middle + 5 * BinWidth};
    }
    const TRange Y{0, MaxCount * 1.05};

    // Caption rows start 54 below the plot, 20 apart and 18 high, so three end at 112 and four at
    // 132. A further caption needs a larger number here.
    const double CaptionHeight = S.Exact ? 144 : 124;
    const QRectF Plot(Area.left() + 70, Area.top() + 64, Area.width() - 70 - 36, Area.height() - 64 - CaptionHeight);
    const auto Px = [&](double V) { return Plot.left() + (V - X.Lo) / X.Span() * Plot.width(); };
    const auto Py = [&](double V) { return Plot.bottom() - (V - Y.Lo) / Y.Span() * Plot.height(); };

    QFont Font("DejaVu Sans");
    Font.setPixelSize(13);
    QFont Bold = Font;
    Bold.setBold(true);
    Bold.setPixelSize(16);
    const QFontMetricsF Metrics(Font);

    P.setFont(Bold);
    P.setPen(Qt::black);
    P.drawText(QRectF(Area.left(), Area.top() + 8, Area.width(), 24), Qt::AlignHCenter, Text(Panel.Title));
    P.setFont(Font);

    // Bars.
    P.setPen(QPen(BarEdge, 0.8));
    P.setBrush(BarFill);
    for (int b = 0; b < Bins; ++b) {
        // A rectangle of no height would still draw its outline along the baseline.
        if (Counts[static_cast<size_t>(b)] == 0) continue;
        const double L = Px(BinLo + b * BinWidth), R = Px(BinLo + (b + 1) * BinWidth);
        P.drawRect(QRectF(L, Py(static_cast<double>(Counts[static_cast<size_t>(b)])), R - L,
                          Plot.bottom() - Py(static_cast<double>(Counts[static_cast<size_t>(b)]))));
    }
    P.setBrush(Qt::NoBrush);

    // Axes with ticks.
    P.setPen(QPen(Qt::black, 1));
    P.drawLine(Plot.bottomLeft(), Plot.bottomRight());
    P.drawLine(Plot.bottomLeft(), Plot.topLeft());
    // Ticks by a bounded count: near 1e16 adding a step may not change a value.
    const double XStep = NiceStep(X.Span(), 5);
    const double XFirst = std::ceil(X.Lo / XStep);
    for (int i = 0; i <= 12 && (XFirst + i) * XStep <= X.Hi; ++i) {
        // Multiplying the tick's number avoids the error that repeated adding builds up. Rounding
        // a small negative number up gives a negative zero, so the label for K == 0 is written
        // from a plain 0.0.
        const double K = XFirst + i, V = K * XStep, At = Px(V);
        P.drawLine(QPointF(At, Plot.bottom()), QPointF(At, Plot.bottom() + 5));
        P.drawText(QRectF(At - 40, Plot.bottom() + 7, 80, 18), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(K == 0 ? 0.0 : V, 'f', DecimalsOf(XStep)));
    }
    // Counts are whole, so ticks never stand closer than 1; a larger step is 1, 2 or 5 times a
    // power of ten and hence whole too, which lets the labels go without decimals.
    const double YStep = std::max(1.0, NiceStep(Y.Span(), 5));
    for (int K = 0; K <= 12 && K * YStep <= Y.Hi; ++K) {
        const double At = Py(K * YStep);
        P.drawLine(QPointF(Plot.left() - 5, At), QPointF(Plot.left(), At));
        P.drawText(QRectF(Plot.left() - 66, At - 9, 58, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(K * YStep, 'f', 0));
    }
    P.drawText(QRectF(Plot.left(), Plot.bottom() + 28, Plot.width(), 18), Qt::AlignHCenter,
               Text(Panel.AxisLabel));
    P.save();
    // After the turn x runs up the page, so a box as wide as the plot is high, centred on the
    // origin, centres the label along the axis.
    P.translate(Area.left() + 14, Plot.center().y());
    P.rotate(-90);
    P.drawText(QRectF(-Plot.height() / 2, -9, Plot.height(), 18), Qt::AlignHCenter, "Randomizations");
    P.restore();

    // Quantiles dashed, the observed value solid; each named at the top.
    QPen QuantilePen(QuantileColor, 1.6, Qt::DashLine);
    P.setPen(QuantilePen);
    for (const double Q : {S.Quantile025, S.Quantile975}) P.drawLine(QPointF(Px(Q), Plot.top()), QPointF(Px(Q), Plot.bottom()));
    P.setPen(QPen(ObservedColor, 2.2));
    P.drawLine(QPointF(Px(S.Observed), Plot.top()), QPointF(Px(S.Observed), Plot.bottom()));

    // Legend, one row between the title and the plot, so it hides no bar.
    const QString ObservedLabel = "observed " + Number(S.Observed);
    const QString QuantileLabel =
        "2.5 % and 97.5 % quantiles " + Number(S.Quantile025, 4) + ", " + Number(S.Quantile975, 4);
    const double Key = 26, Gap = 6, Between = 24;
    double LegendX = Area.center().x() - (2 * (Key + Gap) + Between + Metrics.horizontalAdvance(ObservedLabel) +
                                          Metrics.horizontalAdvance(QuantileLabel)) / 2;
    const double LegendY = Area.top() + 44;
    const auto LegendEntry = [&](const QPen& Pen, const QString& Label) {
        P.setPen(Pen);
        P.drawLine(QPointF(LegendX, LegendY), QPointF(LegendX + Key, LegendY));
        P.setPen(Qt::black);
        P.drawText(QPointF(LegendX + Key + Gap, LegendY + Metrics.ascent() / 2 - 1), Label);
        // Moves the shared LegendX on, so the order of the calls is the order from left to right.
        LegendX += Key + Gap + Metrics.horizontalAdvance(Label) + Between;
    };
    LegendEntry(QPen(ObservedColor, 2.2), ObservedLabel);
    LegendEntry(QuantilePen, QuantileLabel);

    // Caption: the null distribution, the effect size, the P-values papers
    // report and the plain fractions of the randomizations in each tail.
    P.setPen(Qt::black);
    // Each arg fills the lowest marker left, so the order of the calls must follow the numbers.
    const QString Caption1 = QString("N = %1 randomizations, mean %2, SD %3, SES %4")
                                 .arg(S.N)
                                 .arg(Number(S.Mean))
                                 .arg(S.Sd ? Number(*S.Sd) : QString("none"))
                                 .arg(S.Ses ? Number(*S.Ses, 4) : QString("none"));
    const QString Caption2 = QString("Two-sided P = %1 (one-sided %2 and %3), as (k + 1) / (N + 1)")
                                 .arg(Number(S.PTwoSided, 4))
                                 .arg(Number(S.PLower, 4))
                                 .arg(Number(S.PUpper, 4));
    // A fraction of zero only says that none of the N randomizations was that extreme, so it is
    // shown as a bound, not as a probability of 0.
    const auto Tail = [](const char* Which, double Fraction) {
        return QString("P(randomized %1 observed) ").arg(Which) +
               (Fraction == 0 ? QString("< 1/N") : "= " + Number(Fraction));
    };
    const QString Caption3 = Tail("\u2264", S.PLessOrEqual) + "     " + Tail("\u2265", S.PEqualOrHigher);
    std::vector<QString> Captions{Caption1, Caption2, Caption3};
    // The null model's own mean, SD and SES, and its two-sided P where every
    // placement could be enumerated.
    if (S.Exact) {
        const TExactTest& E = *S.Exact;
        QString Exact = QString("Exact: mean %1, SD %2, SES %3")
                            .arg(Number(E.Mean))
                            .arg(Number(E.Sd))
                            .arg(E.Ses ? Number(*E.Ses, 4) : QString("none"));
        if (E.PTwoSided) Exact += QString(", two-sided P = %1").arg(Number(*E.PTwoSided, 4));
        Captions.push_back(Exact);
    }
    int Line = 0;
    for (const QString& Caption : Captions)
        P.drawText(QRectF(Area.left(), Plot.bottom() + 54 + 20 * Line++, Area.width(), 18), Qt::AlignHCenter,
                   Caption);
}

// One font for measuring and drawing the title; lines broken for a different font could overrun
// their width.
QFont TitleFont()
{
    QFont Font("DejaVu Sans");
    Font.setPixelSize(18);
    Font.setBold(true);
    return Font;
}

int PictureWidth(const std::vector<TPlotPanel>& Panels) { return PanelWidth * static_cast<int>(Panels.size()); }

// The title's lines: two at most, broken between words.
QStringList TitleLines(const std::string& Title, const std::vector<TPlotPanel>& Panels)
{
    return WrapText(Text(Title), TitleFont(), PictureWidth(Panels) - 80, 2);
}

// Above the panels: the title, and the subtitle's line when there is one.
int HeadHeight(const QStringList& Title, const std::string& Subtitle)
{
    // One line without a subtitle takes 40 units, two lines with a subtitle 40 + 22 + 22 = 84.
    return TitleHeight + TitleLine * static_cast<int>(Title.size() - 1) + (Subtitle.empty() ? 0 : SubtitleHeight);
}

QSize PictureSize(const std::string& Title, const std::vector<TPlotPanel>& Panels, const std::string& Subtitle)
{
    return {PictureWidth(Panels), HeadHeight(TitleLines(Title, Panels), Subtitle) + PanelHeight};
}

void DrawAll(QPainter& P, const std::string& Title, const std::vector<TPlotPanel>& Panels,
             const std::string& Subtitle)
{
    P.setRenderHint(QPainter::Antialiasing);
    P.setRenderHint(QPainter::TextAntialiasing);
    const QSize Size = PictureSize(Title, Panels, Subtitle);
    P.fillRect(QRectF(QPointF(0, 0), QSizeF(Size)), Qt::white);
    QFont Font = TitleFont();
    P.setFont(Font);
    P.setPen(Qt::black);
    const QStringList Lines = TitleLines(Title, Panels);
    for (qsizetype Line = 0; Line < Lines.size(); ++Line)
        P.drawText(QRectF(0, 10 + TitleLine * Line, Size.width(), TitleHeight - 10), Qt::AlignHCenter | Qt::AlignTop,
                   Lines[Line]);
    // What a second title line adds, so that the subtitle moves down with it.
    const double Below = TitleLine * static_cast<double>(Lines.size() - 1);
    if (!Subtitle.empty()) {
        Font.setPixelSize(14);
        Font.setBold(false);
        P.setFont(Font);
        const QString Line = WrapText(Text(Subtitle), Font, Size.width() - 80, 1).front();
        P.drawText(QRectF(0, TitleHeight - 6 + Below, Size.width(), SubtitleHeight), Qt::AlignHCenter | Qt::AlignTop,
                   Line);
    }
    for (size_t i = 0; i < Panels.size(); ++i)
        DrawPanel(P, QRectF(static_cast<double>(i) * PanelWidth, HeadHeight(Lines, Subtitle), PanelWidth, PanelHeight),
                  Panels[i]);
}

}  // namespace

std::string NullPlotBytes(const std::string& FileName, const std::string& Title, const std::vector<TPlotPanel>& Panels,
                          const std::string& Subtitle)
{
    if (!IsPlotFileName(FileName)) throw EQuarvelError("The picture file must end in .svg, .png or .pdf");
    for (const TPlotPanel& Panel : Panels)
        if (Panel.Simulated.empty()) throw EQuarvelError("No randomizations to draw");

    const auto App = GuiApplication();  // the title's lines are measured
    // The lambda holds references to the arguments, and App must still exist while it runs, so the
    // drawing has to be finished before this function returns.
    return PictureBytes(FileName, Title, PictureSize(Title, Panels, Subtitle),
                        [&](QPainter& P) { DrawAll(P, Title, Panels, Subtitle); });
}
