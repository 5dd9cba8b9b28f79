/*
 * Draws daily curves in one of three layouts: a single pair of species with their overlap shaded,
 * a grid with one panel for each pair, or the curves of a whole group with their bands. The entry
 * point checks the group, starts Qt, sizes the picture and hands over a drawing function. All
 * three layouts set up a TFrame, which maps hours and densities to the page, and share the helpers
 * that draw axes, curves and legends on it. A species' colour follows from its index in the group,
 * except in the single pair. The grid's size and its drawing both come from GridOf, so they agree.
 */
#include "plot/OverlapPlot.h"

#include "base/Errors.h"
#include "plot/NullPlot.h"
#include "plot/PictureDevice.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Side = 480;          // the pair's and the curves' pictures are square
// Fixes the scale of a PDF: 480 units are 7 inches wide, and a grid of three columns, 3 * 240 + 72
// = 792 units, becomes 11.55 inches.
constexpr double PdfInchesPerUnit = 7.0 / Side;
constexpr int CellWidth = 240;     // a pair's panel in the grid
constexpr int CellHeight = 216;
constexpr int Margin = 14;

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

QFont Font(int Pixels, bool Bold = false)
{
    QFont F("DejaVu Sans");
    F.setPixelSize(Pixels);
    F.setBold(Bold);
    return F;
}

// A species' line: its colour, solid, or dashed as the second of a pair (and
// beyond the colours), so that the two stay apart in grey print too.
QPen CurvePen(size_t Colour, bool Dashed, double Width)
{
    QPen Pen(SpeciesColour(Colour), Width, Dashed || Colour >= SpeciesColours ? Qt::DashLine : Qt::SolidLine);
    Pen.setJoinStyle(Qt::RoundJoin);
    // Flat caps end a curve exactly at 0 h and 24 h; other caps would run past the plot's edges.
    Pen.setCapStyle(Qt::FlatCap);
    return Pen;
}

const QColor OverlapFill(190, 190, 190);

double NiceStep(double Span, int Ticks)
{
    // Rounds the step up to the next of the listed factors: a Span of 0.104 over 4 ticks gives Raw
    // 0.026 and Power 0.01, and 0.05 is the first step large enough. The tolerance lets a Raw that
    // exceeds a step by rounding alone still take it. Span must be above zero; FrameOf sees to
    // that.
    const double Raw = Span / Ticks;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double Factor : {1.0, 2.0, 2.5, 5.0})
        if (Raw <= Factor * Power * (1 + 1e-9)) return Factor * Power;
    return 10.0 * Power;
}

int DecimalsOf(double Step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(Step) - 1e-9))); }

// Values at N evenly spaced times over the day, read linearly from Values at
// their own evenly spaced times.
std::vector<double> Resampled(const std::vector<double>& Values, size_t N)
{
    // Equal lengths mean equal times, as both ends of the day are included whatever the length.
    if (Values.size() == N) return Values;
    std::vector<double> Out(N);
    for (size_t k = 0; k < N; ++k) {
        // First and last points stay in place. Going from 3 values to 5, k = 1 lies at 1 / 4 * 2 =
        // 0.5, halfway between the first two. Both lengths must be at least 2, to have an interval
        // to divide by and a neighbour to read.
        const double At = static_cast<double>(k) / static_cast<double>(N - 1) * static_cast<double>(Values.size() - 1);
        // The last point lands on the final value, which has no neighbour above. It is read as the
        // far end of the last interval instead, so Below + 1 stays within the vector.
        const size_t Below = std::min(static_cast<size_t>(At), Values.size() - 2);
        const double Part = At - static_cast<double>(Below);
        Out[k] = Values[Below] * (1 - Part) + Values[Below + 1] * Part;
    }
    return Out;
}

size_t IndexOf(const TOverlapGroup& Group, const std::string& Name)
{
    // Returns the first match, so of two species with the same name a pair can reach only the
    // earlier. In the grid the index also serves as the colour number.
    for (size_t k = 0; k < Group.Species.size(); ++k)
        if (Group.Species[k].Name == Name) return k;
    throw EQuarvelError("The pair names species \"" + Name + "\", which has no curve in the picture");
}

double Highest(const TOverlapSpecies& S, bool Bands)
{
    // Starts from 0, so the result is never negative. Upper counts only where bands are drawn; in
    // a pair's picture it would leave empty room above the curves.
    double High = 0;
    for (const double V : S.Density) High = std::max(High, V);
    if (Bands)
        for (const double V : S.Upper) High = std::max(High, V);
    return High;
}

QString DeltaLabel(const TOverlapPair& Pair) { return Text(OverlapEstimatorLabel(Pair.Estimator)); }

QString Number3(double V) { return QString::number(V, 'f', 3); }

// "Δ₄ = 0.781, 95 % CI 0.702–0.853 (basic0)", or shorter for a small panel.
QString Caption(const TOverlapPair& Pair, bool Short)
{
    QString Line = DeltaLabel(Pair) + (Short ? " " : " = ") + Number3(Pair.Estimate);
    // The interval appears only when both bounds are there. Conf is a fraction, 0.95 being written
    // as 95. The interval's name is joined on after the markers are filled, so a percent sign in
    // it is taken as it stands.
    if (Pair.Lower && Pair.Upper) {
        const QString Range = Number3(*Pair.Lower) + QChar(0x2013) + Number3(*Pair.Upper);
        if (Short) Line += " (" + Range + ")";
        else
            Line += QString(", %1 % CI %2").arg(QString::number(100 * Pair.Conf, 'g', 4), Range) +
                    (Pair.Interval.empty() ? QString() : " (" + Text(Pair.Interval) + ")");
    }
    return Line;
}

// The frame of a plot: density from 0 up on the left, the day's hours below
// with ticks at 0, 6, 12, 18 and 24, and under the baseline a strip for the
// rugs.
struct TFrame {
    QRectF Plot;  // the data's area, 0 at its bottom
    double Rug = 0;  // height of the strip under it
    // Divides in Y, so it must stay above zero.
    double YMax = 1;
    double X(double Hours) const { return Plot.left() + Hours / 24 * Plot.width(); }
    double Y(double Density) const { return Plot.bottom() - Density / YMax * Plot.height(); }
    // The hour axis runs along this line, below the rugs, not along density 0.
    double Bottom() const { return Plot.bottom() + Rug; }
};

TFrame FrameOf(const QRectF& Plot, double Rug, double High, int Ticks)
{
    // A little room over the highest point, as R gives its plots.
    (void)Ticks;
    // A highest density of 0.1 gives an axis up to 0.104. If every curve lies at 0 the axis runs
    // to 1, which keeps the division in TFrame and the choice of a step well defined.
    return TFrame{Plot, Rug, High > 0 ? High * 1.04 : 1};
}

// Pixels is the size of the labels and also sets the length of the ticks, 4.8 for size 12. The
// density axis is drawn down through the rugs' strip to meet the hour axis, while its ticks start
// at the data's own zero above the strip.
void DrawAxes(QPainter& P, const TFrame& F, int Pixels, int Ticks)
{
    const QFont Small = Font(Pixels);
    const QFontMetricsF Metrics(Small);
    P.setFont(Small);
    P.setPen(QPen(QColor(60, 60, 60), 1));
    P.drawLine(QPointF(F.Plot.left(), F.Plot.top()), QPointF(F.Plot.left(), F.Bottom()));
    P.drawLine(QPointF(F.Plot.left(), F.Bottom()), QPointF(F.Plot.right(), F.Bottom()));
    const double Tick = Pixels * 0.4;
    for (int Hour = 0; Hour <= 24; Hour += 6) {
        const double X = F.X(Hour);
        P.drawLine(QPointF(X, F.Bottom()), QPointF(X, F.Bottom() + Tick));
        P.drawText(QRectF(X - 30, F.Bottom() + Tick + 1, 60, Pixels + 4), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(Hour));
    }
    const double Step = NiceStep(F.YMax, Ticks);
    const int Decimals = DecimalsOf(Step);
    // Each tick is computed from its number, so no error adds up, and the tolerance keeps a tick
    // that falls right on the upper end. With YMax 0.104 and a step of 0.05 the ticks stand at 0,
    // 0.05 and 0.1.
    for (int K = 0; K * Step <= F.YMax * (1 + 1e-9); ++K) {
        const double Y = F.Y(K * Step);
        P.drawLine(QPointF(F.Plot.left() - Tick, Y), QPointF(F.Plot.left(), Y));
        P.drawText(QRectF(F.Plot.left() - Tick - 62, Y - Pixels, 60, 2 * Pixels), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(K * Step, 'f', Decimals));
    }
    // The baseline, faint, above the rugs.
    P.setPen(QPen(QColor(170, 170, 170), 0.6));
    P.drawLine(QPointF(F.Plot.left(), F.Plot.bottom()), QPointF(F.Plot.right(), F.Plot.bottom()));
    (void)Metrics;
}

QPainterPath CurvePath(const TFrame& F, const std::vector<double>& Values)
{
    QPainterPath Path;
    // The first value stands at 0 h and the last at 24 h, so five values are 6 hours apart. A
    // single value would make this divisor zero; Check asks for two or more.
    const double Last = static_cast<double>(Values.size() - 1);
    for (size_t k = 0; k < Values.size(); ++k) {
        const QPointF At(F.X(24 * static_cast<double>(k) / Last), F.Y(Values[k]));
        if (k == 0) Path.moveTo(At);
        else Path.lineTo(At);
    }
    return Path;
}

// The area between Lower and Upper (Upper from 0 h to 24 h, Lower back).
QPainterPath BandPath(const TFrame& F, const std::vector<double>& Lower, const std::vector<double>& Upper)
{
    QPainterPath Path = CurvePath(F, Upper);
    const double Last = static_cast<double>(Lower.size() - 1);
    // The index is unsigned, so it is tested before it is lowered: the loop visits size - 1 down
    // to 0 and then stops. Running backwards joins the two edges at 24 h and keeps the outline
    // from crossing over itself.
    for (size_t k = Lower.size(); k-- > 0;) Path.lineTo(F.X(24 * static_cast<double>(k) / Last), F.Y(Lower[k]));
    Path.closeSubpath();
    return Path;
}

// The overlap of two curves: the area under the lower of the two.
void DrawOverlap(QPainter& P, const TFrame& F, const TOverlapSpecies& A, const TOverlapSpecies& B)
{
    // The curves may have different numbers of points, so both are brought to the finer spacing
    // before they are compared point by point. Where they cross between two points, the edge is
    // the straight line joining the two minima.
    const size_t N = std::max(A.Density.size(), B.Density.size());
    const std::vector<double> Fa = Resampled(A.Density, N), Fb = Resampled(B.Density, N);
    std::vector<double> Least(N), Zero(N, 0.0);
    for (size_t k = 0; k < N; ++k) Least[k] = std::min(Fa[k], Fb[k]);
    P.setPen(Qt::NoPen);
    P.setBrush(OverlapFill);
    P.drawPath(BandPath(F, Zero, Least));
    P.setBrush(Qt::NoBrush);
}

// The records of a species as short ticks in row Row (0 or 1) of the strip.
void DrawRug(QPainter& P, const TFrame& F, const TOverlapSpecies& S, size_t Colour, int Row)
{
    QPen Pen(SpeciesColour(Colour), 0.8);
    Pen.setCapStyle(Qt::FlatCap);
    P.setPen(Pen);
    // Two rows share the strip, with 1.5 units free above and below each: a strip of 18 has rows
    // of 9 and ticks 6 high, the second row's ticks starting 10.5 below the baseline.
    const double Half = F.Rug / 2;
    const double Top = F.Plot.bottom() + Row * Half + 1.5, Bottom = Top + Half - 3;
    for (const double Hour : S.Records) {
        // A record outside the day is drawn at the nearer edge of the plot rather than beyond it.
        const double X = F.X(std::clamp(Hour, 0.0, 24.0));
        P.drawLine(QPointF(X, Top), QPointF(X, Bottom));
    }
}

void DrawCurve(QPainter& P, const TFrame& F, const std::vector<double>& Values, const QPen& Pen)
{
    P.setPen(Pen);
    // drawPath would fill the open curve with a brush left by an earlier call, so it is cleared
    // here.
    P.setBrush(Qt::NoBrush);
    P.drawPath(CurvePath(F, Values));
}

// One legend entry: a short line and its text; the entry's width.
double LegendEntry(QPainter& P, QPointF At, const QPen& Pen, const QString& Label, const QFont& F)
{
    // The key is 24 units long and the text starts 5 after it. At.y() is the middle of the key;
    // the baseline is lowered by about half the ascent to centre the text there.
    const QFontMetricsF Metrics(F);
    P.setPen(Pen);
    P.drawLine(QPointF(At.x(), At.y()), QPointF(At.x() + 24, At.y()));
    P.setPen(Qt::black);
    P.setFont(F);
    P.drawText(QPointF(At.x() + 29, At.y() + Metrics.ascent() / 2 - 1), Label);
    return 29 + Metrics.horizontalAdvance(Label);
}

// Must stay equal to the width LegendEntry returns, as the layouts reserve room with it before
// they draw.
double LegendWidth(const QString& Label, const QFont& F) { return 29 + QFontMetricsF(F).horizontalAdvance(Label); }

QString WithCount(const TOverlapSpecies& S)
{
    // The count is filled into the suffix alone, so a percent sign in a species' name cannot be
    // mistaken for a marker.
    return Text(S.Name) + QString(" (n = %1)").arg(S.Records.size());
}

// Title lines, centred from Top; the height they take.
double DrawTitle(QPainter& P, const QStringList& Lines, double Width, double Top, const QFont& F)
{
    const double Line = QFontMetricsF(F).lineSpacing();
    P.setFont(F);
    P.setPen(Qt::black);
    for (qsizetype k = 0; k < Lines.size(); ++k)
        P.drawText(QRectF(0, Top + Line * static_cast<double>(k), Width, Line), Qt::AlignHCenter | Qt::AlignTop,
                   Lines[k]);
    return Line * static_cast<double>(Lines.size());
}

void AxisTitles(QPainter& P, const QRectF& Plot, double XLabelTop, double YLabelLeft, const QFont& F)
{
    P.setFont(F);
    P.setPen(Qt::black);
    const double Line = QFontMetricsF(F).lineSpacing();
    P.drawText(QRectF(Plot.left(), XLabelTop, Plot.width(), Line), Qt::AlignHCenter | Qt::AlignTop,
               "Time of day (h)");
    P.save();
    P.translate(YLabelLeft, Plot.center().y());
    // After the turn y runs to the right on the page, so YLabelLeft is the left edge of the text,
    // which extends from there towards the plot.
    P.rotate(-90);
    P.drawText(QRectF(-Plot.height() / 2, 0, Plot.height(), Line), Qt::AlignHCenter | Qt::AlignTop,
               "Density (per hour)");
    P.restore();
}

// -- The pair --------------------------------------------------------------

QStringList PairTitle(const std::string& Title) { return WrapText(Text(Title), Font(17, true), Side - 2 * Margin, 2); }

// Draws the first pair of the group and leaves out any others. Title and legend are placed from
// the top down, caption and axis title from the bottom up, and the plot takes what remains between
// them, so a longer title, legend or caption shrinks the plot.
void DrawPair(QPainter& P, const std::string& Title, const TOverlapGroup& G)
{
    const TOverlapPair& Pair = G.Pairs.front();
    const TOverlapSpecies &A = G.Species[IndexOf(G, Pair.SpeciesA)], &B = G.Species[IndexOf(G, Pair.SpeciesB)];
    // A lone pair takes the two colours furthest apart, whatever the group's order.
    const size_t Ia = 0, Ib = 1;
    P.fillRect(QRectF(0, 0, Side, Side), Qt::white);
    double Top = 14 + DrawTitle(P, PairTitle(Title), Side, 10, Font(17, true));

    // The legend: both species with their counts, and the shaded overlap.
    const QFont Key = Font(13);
    const QString La = WithCount(A), Lb = WithCount(B), Lo = "overlap";
    // Three entries and two gaps. The swatch for the overlap takes the same 24 + 5 units before
    // its text as a species' line does.
    const double Gap = 18, Wide = LegendWidth(La, Key) + LegendWidth(Lb, Key) + 29 + QFontMetricsF(Key).horizontalAdvance(Lo) + 2 * Gap;
    const bool OneRow = Wide <= Side - 2 * Margin;
    const double Row = 20;
    // From here Top is the middle of the first legend row; both branches below leave it at the
    // lower edge of the last one.
    Top += Row / 2;
    if (OneRow) {
        double X = (Side - Wide) / 2;
        X += LegendEntry(P, {X, Top}, CurvePen(Ia, false, 2.2), La, Key) + Gap;
        X += LegendEntry(P, {X, Top}, CurvePen(Ib, true, 2.2), Lb, Key) + Gap;
        P.fillRect(QRectF(X, Top - 6, 24, 12), OverlapFill);
        P.setPen(Qt::black);
        P.drawText(QPointF(X + 29, Top + QFontMetricsF(Key).ascent() / 2 - 1), Lo);
        Top += Row / 2;
    } else {
        const double Left = Margin + 50;
        LegendEntry(P, {Left, Top}, CurvePen(Ia, false, 2.2), La, Key);
        LegendEntry(P, {Left, Top + Row}, CurvePen(Ib, true, 2.2), Lb, Key);
        P.fillRect(QRectF(Left, Top + 2 * Row - 6, 24, 12), OverlapFill);
        P.setPen(Qt::black);
        P.drawText(QPointF(Left + 29, Top + 2 * Row + QFontMetricsF(Key).ascent() / 2 - 1), Lo);
        Top += 2.5 * Row;
    }

    const QFont Axis = Font(12), Label = Font(13);
    const double Line = QFontMetricsF(Label).lineSpacing();
    const QStringList Captions = WrapText(Caption(Pair, false), Font(14), Side - 2 * Margin, 2);
    const double CaptionHeight = QFontMetricsF(Font(14)).lineSpacing() * static_cast<double>(Captions.size());
    // The height of the hour axis, counted up from the picture's lower edge: a margin of 10, the
    // caption, a gap of 6, the axis title and 22 for ticks and hours. The plot ends 18 higher,
    // which is the strip FrameOf gets for the rugs, so these two numbers have to change together.
    const double Bottom = Side - 10 - CaptionHeight - 6 - Line - 22;
    const QRectF Plot(QPointF(64, Top + 12), QPointF(Side - 18, Bottom - 18));
    const TFrame F = FrameOf(Plot, 18, std::max(Highest(A, false), Highest(B, false)), 4);

    // The shading goes first, since later drawing covers it; axes, rugs and curves stay visible on
    // top.
    DrawOverlap(P, F, A, B);
    DrawAxes(P, F, 12, 4);
    DrawRug(P, F, A, Ia, 0);
    DrawRug(P, F, B, Ib, 1);
    DrawCurve(P, F, A.Density, CurvePen(Ia, false, 2.2));
    DrawCurve(P, F, B.Density, CurvePen(Ib, true, 2.2));
    AxisTitles(P, Plot, F.Bottom() + 22, Margin, Label);
    (void)Axis;

    P.setFont(Font(14));
    P.setPen(Qt::black);
    const double CaptionLine = QFontMetricsF(Font(14)).lineSpacing();
    for (qsizetype k = 0; k < Captions.size(); ++k)
        P.drawText(QRectF(0, Side - 10 - CaptionHeight + CaptionLine * static_cast<double>(k), Side, CaptionLine),
                   Qt::AlignHCenter | Qt::AlignTop, Captions[k]);
}

// -- The grid of pairs -----------------------------------------------------

struct TGrid {
    size_t Columns = 1, Rows = 1;
    QStringList Title;
    double TitleHeight = 0;
    int LegendColumns = 1, LegendRows = 1;
    double LegendEntryWidth = 0;
    double Head = 0;  // the title and the legend
    QSize Size;
};

constexpr double GridLegendRow = 18;
constexpr double GridFoot = 46;  // the axis titles' line and the note

TGrid GridOf(const std::string& Title, const TOverlapGroup& G)
{
    TGrid L;
    const size_t N = G.Pairs.size();
    // Keeps the grid close to square: 5 pairs have a root of 2.24, so they get 3 columns and (5 +
    // 2) / 3 = 2 rows. The small subtraction keeps a whole root from being pushed to the next
    // number by rounding. No pairs would mean no columns and a division by zero on the next line;
    // Check refuses that case.
    L.Columns = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(N)) - 1e-9));
    L.Rows = (N + L.Columns - 1) / L.Columns;
    // Five pairs are 3 * 240 + 72 = 792 wide; a single one would need only 312 and gets 480, which
    // leaves the title and legend room.
    const int Width = std::max(static_cast<int>(L.Columns) * CellWidth + 2 * 36, Side);
    L.Title = WrapText(Text(Title), Font(17, true), Width - 2 * Margin, 2);
    L.TitleHeight = QFontMetricsF(Font(17, true)).lineSpacing() * static_cast<double>(L.Title.size());
    double Widest = 0;
    for (const TOverlapSpecies& S : G.Species) Widest = std::max(Widest, LegendWidth(WithCount(S), Font(12)));
    L.LegendEntryWidth = Widest + 18;
    // Each entry has the width of the widest, so they line up in columns. One column is kept even
    // when a name is wider than the picture, since the number divides below.
    L.LegendColumns = std::max(1, std::min(static_cast<int>(G.Species.size()),
                                           static_cast<int>((Width - 2 * Margin) / L.LegendEntryWidth)));
    // Rounds up: 7 species in 3 columns take (7 + 2) / 3 = 3 rows.
    L.LegendRows = (static_cast<int>(G.Species.size()) + L.LegendColumns - 1) / L.LegendColumns;
    // DrawPairs places the legend by the same 10 and 6 units, so these have to be changed in both
    // places.
    L.Head = 10 + L.TitleHeight + 6 + L.LegendRows * GridLegendRow + 6;
    L.Size = QSize(Width, static_cast<int>(std::ceil(L.Head + static_cast<double>(L.Rows) * CellHeight + GridFoot)));
    return L;
}

// A panel's title: the two names in their colours, shortened alike to fit.
void DrawPairName(QPainter& P, const QRectF& Box, const TOverlapSpecies& A, size_t Ia, const TOverlapSpecies& B,
                  size_t Ib)
{
    const QFont F = Font(12, true);
    const QFontMetricsF Metrics(F);
    const QString Between = QString(" ") + QChar(0x2013) + " ";
    const double Room = (Box.width() - Metrics.horizontalAdvance(Between)) / 2;
    QString Na = Text(A.Name), Nb = Text(B.Name);
    if (Metrics.horizontalAdvance(Na) + Metrics.horizontalAdvance(Nb) > 2 * Room) {
        // A short name passes its spare room on to the other. With Room 80 and names 120 and 50
        // wide, the first may take 160 - 50 = 110 and the second stays whole; were both 120 wide,
        // each would be cut to about 80. The second is fitted last, to the width really left.
        Na = Metrics.elidedText(Na, Qt::ElideRight, std::max(Room, 2 * Room - Metrics.horizontalAdvance(Nb)));
        Nb = Metrics.elidedText(Nb, Qt::ElideRight, 2 * Room - Metrics.horizontalAdvance(Na));
    }
    const double Wide = Metrics.horizontalAdvance(Na + Between + Nb);
    double X = Box.center().x() - Wide / 2;
    const double Y = Box.top() + Metrics.ascent();
    P.setFont(F);
    P.setPen(SpeciesColour(Ia).darker(115));
    P.drawText(QPointF(X, Y), Na);
    X += Metrics.horizontalAdvance(Na);
    P.setPen(Qt::black);
    P.drawText(QPointF(X, Y), Between);
    X += Metrics.horizontalAdvance(Between);
    P.setPen(SpeciesColour(Ib).darker(115));
    P.drawText(QPointF(X, Y), Nb);
}

// The layout is worked out again from the same title and group that gave the picture its size, so
// cells and picture fit each other. A species' index picks its colour in the legend and in the
// panels alike, which lets one legend serve them all.
void DrawPairs(QPainter& P, const std::string& Title, const TOverlapGroup& G)
{
    const TGrid L = GridOf(Title, G);
    P.fillRect(QRectF(QPointF(0, 0), QSizeF(L.Size)), Qt::white);
    DrawTitle(P, L.Title, L.Size.width(), 10, Font(17, true));

    const QFont Key = Font(12);
    const double LegendLeft = (L.Size.width() - L.LegendColumns * L.LegendEntryWidth) / 2;
    for (size_t k = 0; k < G.Species.size(); ++k) {
        const double X = LegendLeft + static_cast<double>(static_cast<int>(k) % L.LegendColumns) * L.LegendEntryWidth;
        const double Y = 10 + L.TitleHeight + 6 + (static_cast<int>(k) / L.LegendColumns + 0.5) * GridLegendRow;
        LegendEntry(P, {X, Y}, CurvePen(k, false, 2), WithCount(G.Species[k]), Key);
    }

    const double Left = (L.Size.width() - static_cast<double>(L.Columns) * CellWidth) / 2;
    for (size_t i = 0; i < G.Pairs.size(); ++i) {
        const TOverlapPair& Pair = G.Pairs[i];
        const size_t Ia = IndexOf(G, Pair.SpeciesA), Ib = IndexOf(G, Pair.SpeciesB);
        const TOverlapSpecies &A = G.Species[Ia], &B = G.Species[Ib];
        // Filled row by row: with 3 columns, pair 4 (counted from 0) goes to column 1 of row 1.
        const QRectF Cell(Left + static_cast<double>(i % L.Columns) * CellWidth,
                          L.Head + static_cast<double>(i / L.Columns) * CellHeight, CellWidth, CellHeight);
        DrawPairName(P, QRectF(Cell.left() + 40, Cell.top() + 2, Cell.width() - 46, 16), A, Ia, B, Ib);
        P.setFont(Font(11));
        P.setPen(Qt::black);
        P.drawText(QRectF(Cell.left() + 40, Cell.top() + 19, Cell.width() - 46, 15), Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetricsF(Font(11)).elidedText(Caption(Pair, true), Qt::ElideRight, Cell.width() - 46));
        // The 34 units below the data hold the rugs' 12, a tick of 4 and an hour label of 15 with
        // its gap, 31 in all.
        const QRectF Plot(QPointF(Cell.left() + 46, Cell.top() + 40), QPointF(Cell.right() - 12, Cell.bottom() - 34));
        // Each panel is scaled to its own two curves, so equal heights in different panels need
        // not mean equal densities.
        const TFrame F = FrameOf(Plot, 12, std::max(Highest(A, false), Highest(B, false)), 3);
        DrawOverlap(P, F, A, B);
        DrawAxes(P, F, 10, 3);
        DrawRug(P, F, A, Ia, 0);
        DrawRug(P, F, B, Ib, 1);
        DrawCurve(P, F, A.Density, CurvePen(Ia, false, 1.6));
        DrawCurve(P, F, B.Density, CurvePen(Ib, true, 1.6));
    }

    // One line for the axes of every panel, and what the panels show.
    const double Foot = L.Head + static_cast<double>(L.Rows) * CellHeight;
    const TOverlapPair& First = G.Pairs.front();
    QString Note = "x: time of day (h); y: density per hour; shaded: the overlap; ticks: the records";
    P.setFont(Font(12));
    P.setPen(Qt::black);
    P.drawText(QRectF(Margin, Foot + 4, L.Size.width() - 2 * Margin, 18), Qt::AlignHCenter | Qt::AlignTop,
               WrapText(Note, Font(12), L.Size.width() - 2 * Margin, 1).front());
    // One estimator for all, or each pair's own as its panel names it.
    const bool Same = std::all_of(G.Pairs.begin(), G.Pairs.end(),
                                  [&](const TOverlapPair& Pair) { return Pair.Estimator == First.Estimator; });
    const QString Which = Same ? DeltaLabel(First) : QString("Each panel's estimate of overlap");
    QString Values = Same ? "The estimates of overlap, " + Which : Which;
    // The level and the name of the interval are read from the first pair and stand for the whole
    // grid.
    if (First.Lower && First.Upper)
        Values = Which + QString(" with its %1 % confidence interval").arg(QString::number(100 * First.Conf, 'g', 4)) +
                 (First.Interval.empty() ? QString() : " (" + Text(First.Interval) + ")");
    P.drawText(QRectF(Margin, Foot + 22, L.Size.width() - 2 * Margin, 18), Qt::AlignHCenter | Qt::AlignTop,
               WrapText(Values, Font(12), L.Size.width() - 2 * Margin, 1).front());
}

// -- Every curve of a group -------------------------------------------------

struct TCurvesLayout {
    QStringList Title;
    double TitleHeight = 0;
    int LegendColumns = 1, LegendRows = 1;
    double LegendEntryWidth = 0;
};

// The picture's width and height are fixed here, so a longer legend adds rows that take height
// from the plot.
TCurvesLayout CurvesLayoutOf(const std::string& Title, const TOverlapGroup& G)
{
    TCurvesLayout L;
    L.Title = PairTitle(Title);
    L.TitleHeight = QFontMetricsF(Font(17, true)).lineSpacing() * static_cast<double>(L.Title.size());
    double Widest = 0;
    for (const TOverlapSpecies& S : G.Species) Widest = std::max(Widest, LegendWidth(WithCount(S), Font(12)));
    L.LegendEntryWidth = Widest + 16;
    L.LegendColumns = std::max(1, std::min(static_cast<int>(G.Species.size()),
                                           static_cast<int>((Side - 2 * Margin) / L.LegendEntryWidth)));
    L.LegendRows = (static_cast<int>(G.Species.size()) + L.LegendColumns - 1) / L.LegendColumns;
    return L;
}

void DrawCurves(QPainter& P, const std::string& Title, const TOverlapGroup& G)
{
    const TCurvesLayout L = CurvesLayoutOf(Title, G);
    P.fillRect(QRectF(0, 0, Side, Side), Qt::white);
    double Top = 10 + DrawTitle(P, L.Title, Side, 10, Font(17, true)) + 4;
    const QFont Key = Font(12);
    const double Row = 18;
    const double LegendLeft = (Side - L.LegendColumns * L.LegendEntryWidth) / 2;
    for (size_t k = 0; k < G.Species.size(); ++k) {
        const double X = LegendLeft + static_cast<double>(static_cast<int>(k) % L.LegendColumns) * L.LegendEntryWidth;
        const double Y = Top + (static_cast<int>(k) / L.LegendColumns + 0.5) * Row;
        LegendEntry(P, {X, Y}, CurvePen(k, false, 2.2), WithCount(G.Species[k]), Key);
    }
    Top += L.LegendRows * Row + 4;

    // One species with a band is enough to bring the note under the plot; species without one are
    // drawn as curves alone.
    const bool Bands = std::any_of(G.Species.begin(), G.Species.end(), [](const TOverlapSpecies& S) { return !S.Upper.empty(); });
    const QFont Label = Font(13);
    const double Line = QFontMetricsF(Label).lineSpacing();
    const double NoteHeight = Bands ? 18 : 0;
    // Below the plot come 22 units for ticks and hours, the axis title, a gap of 6, the note if
    // there is one, and a margin of 10. There is no strip for rugs, so the hour axis lies on
    // density 0.
    const QRectF Plot(QPointF(64, Top + 10), QPointF(Side - 18, Side - 10 - NoteHeight - Line - 22 - 6));
    double High = 0;
    for (const TOverlapSpecies& S : G.Species) High = std::max(High, Highest(S, true));
    const TFrame F = FrameOf(Plot, 0, High, 4);

    // The bands first, faint, then the axes and every curve over them.
    for (size_t k = 0; k < G.Species.size(); ++k) {
        const TOverlapSpecies& S = G.Species[k];
        if (S.Upper.empty()) continue;
        QColor Fill = SpeciesColour(k);
        // 36 of 255 is about 14 % opaque, so bands that overlap show through each other.
        Fill.setAlpha(36);
        P.setPen(Qt::NoPen);
        P.setBrush(Fill);
        P.drawPath(BandPath(F, S.Lower, S.Upper));
    }
    P.setBrush(Qt::NoBrush);
    DrawAxes(P, F, 12, 4);
    for (size_t k = 0; k < G.Species.size(); ++k) DrawCurve(P, F, G.Species[k].Density, CurvePen(k, false, 2.2));
    AxisTitles(P, Plot, F.Bottom() + 22, Margin, Label);
    if (Bands) {
        P.setFont(Font(12));
        P.setPen(Qt::black);
        P.drawText(QRectF(0, Side - 10 - NoteHeight, Side, NoteHeight), Qt::AlignHCenter | Qt::AlignTop,
                   "Bands: pointwise bootstrap intervals of the curves");
    }
}

// Guards what the drawing code takes for granted: at least two points, so that dividing by the
// number of intervals works, finite values, and a band that is either absent or as long as its
// curve. Empty vectors pass the test for finite values, so a species without a band or records is
// accepted.
void Check(const TOverlapGroup& G, EOverlapPicture Kind)
{
    const auto Finite = [](const std::vector<double>& Values) {
        return std::all_of(Values.begin(), Values.end(), [](double V) { return std::isfinite(V); });
    };
    if (G.Species.empty()) throw EQuarvelError("No activity curve to draw");
    for (const TOverlapSpecies& S : G.Species) {
        const std::string Of = "The activity curve of \"" + S.Name + "\"";
        if (S.Density.size() < 2) throw EQuarvelError(Of + " has fewer than two points");
        if (!Finite(S.Density) || !Finite(S.Lower) || !Finite(S.Upper) || !Finite(S.Records))
            throw EQuarvelError(Of + " has a value that is not a number");
        if (S.Lower.size() != S.Upper.size() || (!S.Upper.empty() && S.Upper.size() != S.Density.size()))
            throw EQuarvelError(Of + " and its band have different numbers of points");
    }
    if (Kind != EOverlapPicture::Curves && G.Pairs.empty()) throw EQuarvelError("No pair of species to draw");
    // Called only for the exception on an unknown name. This holds for every kind of picture,
    // including the one that draws no pairs.
    for (const TOverlapPair& Pair : G.Pairs) IndexOf(G, Pair.SpeciesA), IndexOf(G, Pair.SpeciesB);
}

}  // namespace

std::string OverlapEstimatorLabel(const std::string& Estimator)
{
    static const char* const Subscripts[] = {"\u2080", "\u2081", "\u2082", "\u2083", "\u2084",
                                             "\u2085", "\u2086", "\u2087", "\u2088", "\u2089"};
    // Turns "dhat4" into a capital delta with a subscript 4. The length is tested first, so index
    // 4 exists; a name such as "dhat10" is returned unchanged.
    if (Estimator.size() == 5 && Estimator.starts_with("dhat") && Estimator[4] >= '0' && Estimator[4] <= '9')
        return std::string("\u0394") + Subscripts[Estimator[4] - '0'];
    return Estimator;
}

std::string OverlapPlotBytes(const std::string& FileName, const std::string& Title, EOverlapPicture Kind,
                             const TOverlapGroup& Group)
{
    if (!IsPlotFileName(FileName)) throw EQuarvelError("The picture file must end in .svg, .png or .pdf");
    Check(Group, Kind);
    const auto App = GuiApplication();  // the layout measures text
    switch (Kind) {
    case EOverlapPicture::Pair:
        return PictureBytes(FileName, Title, QSize(Side, Side), [&](QPainter& P) {
            P.setRenderHint(QPainter::Antialiasing);
            DrawPair(P, Title, Group);
        }, Side * PdfInchesPerUnit);
    case EOverlapPicture::Pairs: {
        // This size depends on the title, the species and the number of pairs, so it is measured
        // before the picture is made; the other two kinds are fixed squares.
        const QSize Size = GridOf(Title, Group).Size;
        return PictureBytes(FileName, Title, Size, [&](QPainter& P) {
            P.setRenderHint(QPainter::Antialiasing);
            DrawPairs(P, Title, Group);
        }, Size.width() * PdfInchesPerUnit);
    }
    case EOverlapPicture::Curves:
        return PictureBytes(FileName, Title, QSize(Side, Side), [&](QPainter& P) {
            P.setRenderHint(QPainter::Antialiasing);
            DrawCurves(P, Title, Group);
        }, Side * PdfInchesPerUnit);
    }
    // Reached only by a value of Kind outside the three cases.
    throw EQuarvelError("Unknown kind of overlap picture");
}
