/*
 * Draws daily activity as round 24-hour clocks, one panel per group, with a shared title above and
 * one legend below, and returns the encoded picture. ActivityPlotBytes checks its input, takes the
 * picture's size from LayoutOf, and hands PictureBytes a callback that runs DrawAll. DrawAll
 * computes the same layout again from the same arguments, so what it paints fits the size
 * announced. The list from AllSpecies ties the parts together: a species' position in it picks its
 * pen in every panel and in the legend.
 */
#include "plot/ActivityPlot.h"

#include "base/Errors.h"
#include "plot/NullPlot.h"
#include "plot/PictureDevice.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int PanelSize = 380;  // a panel is square below its title
constexpr int PanelTitle = 30;
constexpr int TitleHeight = 44;  // for a title of one line
constexpr int TitleLine = 22;    // each further line of the title
constexpr int LegendRow = 22;
constexpr int Margin = 20;

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// The line style moves on after each block of SpeciesColours species, from solid to dashed and so
// on, and starts over after four blocks.
QPen SpeciesPen(size_t K)
{
    static const Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
    QPen Pen(SpeciesColour(K), 2.0, Styles[(K / SpeciesColours) % std::size(Styles)]);
    Pen.setJoinStyle(Qt::RoundJoin);
    return Pen;
}

// The step is at least a third of Span, so at most three rings cover it. For a Span of 12, Raw is
// 4 and Power 1, which gives 5 and rings at 5, 10 and 15. Span must be above zero, as its
// logarithm is taken.
double NiceStep(double Span)
{
    const double Raw = Span / 3;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double Factor : {1.0, 2.0, 2.5, 5.0})
        if (Raw <= Factor * Power) return Factor * Power;
    // Reached when Raw is over 5 times Power: a Span of 18 gives Raw 6 and a step of 10.
    return 10.0 * Power;
}

// A point at Hours on the clock (0 at the top, clockwise), Radius from Centre.
QPointF OnClock(const QPointF& Centre, double Hours, double Radius)
{
    // The picture's y axis points down, hence the minus before the cosine: hour 6 gives a quarter
    // turn and lands right of the centre.
    const double Angle = Hours / 24 * 2 * std::numbers::pi;
    return {Centre.x() + Radius * std::sin(Angle), Centre.y() - Radius * std::cos(Angle)};
}

struct TLayout {
    QStringList Title;  // its lines
    double Head = TitleHeight;
    size_t Columns = 1, Rows = 1;
    int LegendColumns = 1, LegendRows = 0;
    int LegendWidth = 0;
    QSize Size;
};

// Names stay in order of first appearance, each once, so a species found in several panels keeps
// one pen and one legend entry.
std::vector<std::string> AllSpecies(const std::vector<TActivityPanel>& Panels)
{
    std::vector<std::string> Species;
    for (const TActivityPanel& Panel : Panels)
        for (const std::string& Name : Panel.Species)
            if (std::find(Species.begin(), Species.end(), Name) == Species.end()) Species.push_back(Name);
    return Species;
}

QFont TitleFont()
{
    QFont Font("DejaVu Sans");
    Font.setPixelSize(18);
    Font.setBold(true);
    return Font;
}

// Panels must not be empty, or Columns would be 0 and the division for Rows would fail.
TLayout LayoutOf(const std::string& Title, const std::vector<TActivityPanel>& Panels,
                 const std::vector<std::string>& Species)
{
    TLayout L;
    L.Columns = std::min<size_t>(Panels.size(), 4);
    // Rounded up: 5 panels in 4 columns give (5 + 3) / 4 = 2 rows.
    L.Rows = (Panels.size() + L.Columns - 1) / L.Columns;
    // One titled panel is enough to reserve title space in every row. DrawAll repeats this test
    // for its row height, so the two must agree.
    const bool Titled = std::any_of(Panels.begin(), Panels.end(), [](const TActivityPanel& P) { return !P.Title.empty(); });
    const int Width = std::max(static_cast<int>(L.Columns) * PanelSize, 480);
    QFont Font("DejaVu Sans");
    // The same family and size as the legend's font in DrawAll; a change in one place only would
    // make the measured widths wrong.
    Font.setPixelSize(13);
    const QFontMetricsF Metrics(Font);
    double Widest = 0;
    for (const std::string& Name : Species) Widest = std::max(Widest, Metrics.horizontalAdvance(Text(Name)));
    // The 46 pixels hold the 30 of the line sample, 6 before the name and 10 to the next entry.
    L.LegendWidth = static_cast<int>(std::ceil(Widest)) + 46;
    // At least one column, even when a single name is wider than the picture or there are no
    // species, since the next line divides by it.
    L.LegendColumns = std::max(1, std::min(static_cast<int>(Species.size()), (Width - 2 * Margin) / L.LegendWidth));
    L.LegendRows = (static_cast<int>(Species.size()) + L.LegendColumns - 1) / L.LegendColumns;
    L.Title = WrapText(Text(Title), TitleFont(), Width - 40, 2);
    L.Head = TitleHeight + TitleLine * (L.Title.size() - 1);
    L.Size = QSize(Width, static_cast<int>(L.Head) + static_cast<int>(L.Rows) * (PanelSize + (Titled ? PanelTitle : 0)) +
                              L.LegendRows * LegendRow + Margin);
    return L;
}

void DrawPanel(QPainter& P, const QRectF& Area, const TActivityPanel& Panel, const std::vector<std::string>& Species)
{
    QFont Font("DejaVu Sans");
    Font.setPixelSize(12);
    const QFontMetricsF Metrics(Font);
    if (!Panel.Title.empty()) {
        QFont Bold = Font;
        Bold.setPixelSize(15);
        Bold.setBold(true);
        P.setFont(Bold);
        P.setPen(Qt::black);
        P.drawText(QRectF(Area.left(), Area.top(), Area.width(), PanelTitle), Qt::AlignCenter,
                   WrapText(Text(Panel.Title), Bold, Area.width() - 20, 1).front());
    }
    P.setFont(Font);
    const double Top = Area.top() + (Panel.Title.empty() ? 0 : PanelTitle);
    const QPointF Centre(Area.center().x(), Top + PanelSize / 2.0);
    // The 52 pixels leave room for the hour labels, centred 22 beyond the circle and reaching 24
    // to each side.
    const double Radius = PanelSize / 2.0 - 52;

    double Highest = 0;
    for (const std::vector<double>& Row : Panel.Shares)
        for (const double V : Row) Highest = std::max(Highest, V);
    // With no activity at all the scale falls back to a span of 1, which keeps NiceStep's
    // logarithm finite.
    const double Step = NiceStep(Highest > 0 ? Highest : 1);
    // The outermost ring is the first multiple of Step that holds Highest. The 1e-9 stops a
    // rounding error in the quotient from adding an empty ring.
    const double Outer = std::max(Step, std::ceil(Highest / Step - 1e-9) * Step);

    // Rings of equal share; their labels come last, over the profiles.
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(200, 200, 200), 0.8));
    // The half step of slack keeps the last ring when repeated addition overshoots Outer slightly.
    for (double Ring = Step; Ring <= Outer + Step / 2; Ring += Step) P.drawEllipse(Centre, Radius * Ring / Outer, Radius * Ring / Outer);
    for (int Hour = 0; Hour < 24; ++Hour) {
        const bool Labelled = Hour % 3 == 0;
        P.setPen(QPen(QColor(Labelled ? 190 : 225, Labelled ? 190 : 225, Labelled ? 190 : 225), 0.8));
        P.drawLine(Centre, OnClock(Centre, Hour, Radius));
        P.setPen(QPen(Qt::black, 1));
        P.drawLine(OnClock(Centre, Hour, Radius), OnClock(Centre, Hour, Radius + (Labelled ? 6 : 3)));
        if (Labelled) {
            const QPointF At = OnClock(Centre, Hour, Radius + 22);
            P.drawText(QRectF(At.x() - 24, At.y() - 9, 48, 18), Qt::AlignCenter,
                       QString("%1:00").arg(Hour, 2, 10, QChar('0')));
        }
    }
    P.setPen(QPen(Qt::black, 1));
    P.drawEllipse(Centre, Radius, Radius);

    for (size_t r = 0; r < Panel.Shares.size(); ++r) {
        const std::vector<double>& Row = Panel.Shares[r];
        if (Row.empty()) continue;
        // The index is into the whole picture's species, not this panel's rows. The name is always
        // found, as AllSpecies collected it from these same panels.
        const size_t K = static_cast<size_t>(std::find(Species.begin(), Species.end(), Panel.Species[r]) - Species.begin());
        QPainterPath Path;
        for (size_t k = 0; k < Row.size(); ++k) {
            // Each value sits at the middle of its interval: with 24 intervals the first point is
            // at 00:30, with 48 at 00:15.
            const QPointF At = OnClock(Centre, (k + 0.5) * 24.0 / Row.size(), Radius * Row[k] / Outer);
            if (k == 0) Path.moveTo(At);
            else Path.lineTo(At);
        }
        Path.closeSubpath();
        P.setPen(SpeciesPen(K));
        P.drawPath(Path);
    }

    // The rings' labels along the half hour between two labelled spokes where
    // the profiles reach least far, each on a white box so that no line
    // crosses its digits.
    double Along = 1.5, Reach = Outer * 2;
    for (int Sector = 0; Sector < 8; ++Sector) {
        const double Hours = 1.5 + 3 * Sector;
        double Farthest = 0;
        for (const std::vector<double>& Row : Panel.Shares)
            for (size_t k = 0; k < Row.size(); ++k) {
                const double Middle = (k + 0.5) * 24.0 / Row.size();
                // The remainder measures the shorter way round the clock: 0.5 and 22.5 are 2 hours
                // apart, not 22.
                const double Apart = std::abs(std::remainder(Middle - Hours, 24.0));
                // Half a sector plus half an interval, so intervals that only touch the sector
                // count too; the profile's line from their points runs into it.
                if (Apart <= 1.5 + 12.0 / Row.size()) Farthest = std::max(Farthest, Row[k]);
            }
        // On a tie the earlier sector stays, and the small margin keeps rounding noise from moving
        // the labels.
        if (Farthest < Reach - 1e-12) Reach = Farthest, Along = Hours;
    }
    for (double Ring = Step; Ring <= Outer + Step / 2; Ring += Step) {
        const QPointF At = OnClock(Centre, Along, Radius * Ring / Outer);
        const QString Label = QString::number(Ring, 'g', 4) + " %";
        const double Wide = Metrics.horizontalAdvance(Label) + 4;
        const QRectF Box(At.x() - Wide / 2, At.y() - 8, Wide, 16);
        P.fillRect(Box, QColor(255, 255, 255, 225));
        P.setPen(QColor(90, 90, 90));
        P.drawText(Box, Qt::AlignCenter, Label);
    }
}

void DrawAll(QPainter& P, const std::string& Title, const std::vector<TActivityPanel>& Panels)
{
    P.setRenderHint(QPainter::Antialiasing);
    P.setRenderHint(QPainter::TextAntialiasing);
    const std::vector<std::string> Species = AllSpecies(Panels);
    const TLayout L = LayoutOf(Title, Panels, Species);
    P.fillRect(QRectF(QPointF(0, 0), QSizeF(L.Size)), Qt::white);
    QFont Font = TitleFont();
    P.setFont(Font);
    P.setPen(Qt::black);
    for (qsizetype Line = 0; Line < L.Title.size(); ++Line)
        P.drawText(QRectF(0, 10 + TitleLine * Line, L.Size.width(), TitleHeight - 10), Qt::AlignHCenter | Qt::AlignTop,
                   L.Title[Line]);

    const bool Titled = std::any_of(Panels.begin(), Panels.end(), [](const TActivityPanel& A) { return !A.Title.empty(); });
    const double Height = PanelSize + (Titled ? PanelTitle : 0);
    // Centres the grid when the minimum width exceeds it: a single panel of 380 in a picture of
    // 480 starts at 50.
    const double Left = (L.Size.width() - static_cast<double>(L.Columns) * PanelSize) / 2;
    for (size_t i = 0; i < Panels.size(); ++i)
        DrawPanel(P,
                  QRectF(Left + static_cast<double>(i % L.Columns) * PanelSize,
                         L.Head + static_cast<double>(i / L.Columns) * Height, PanelSize, Height),
                  Panels[i], Species);

    Font.setPixelSize(13);
    Font.setBold(false);
    P.setFont(Font);
    const QFontMetricsF Metrics(Font);
    const double LegendTop = L.Head + static_cast<double>(L.Rows) * Height;
    const double LegendLeft = (L.Size.width() - static_cast<double>(L.LegendColumns) * L.LegendWidth) / 2;
    for (size_t k = 0; k < Species.size(); ++k) {
        const double X = LegendLeft + static_cast<double>(static_cast<int>(k) % L.LegendColumns) * L.LegendWidth;
        const double Y = LegendTop + static_cast<double>(static_cast<int>(k) / L.LegendColumns) * LegendRow + LegendRow / 2.0;
        P.setPen(SpeciesPen(k));
        P.drawLine(QPointF(X, Y), QPointF(X + 30, Y));
        P.setPen(Qt::black);
        // The point given is the text's baseline, so it is lowered by about half the ascent to
        // centre the name on its line sample.
        P.drawText(QPointF(X + 36, Y + Metrics.ascent() / 2 - 1), Text(Species[k]));
    }
}

}  // namespace

std::string ActivityPlotBytes(const std::string& FileName, const std::string& Title,
                              const std::vector<TActivityPanel>& Panels)
{
    if (!IsPlotFileName(FileName)) throw EQuarvelError("The picture file must end in .svg, .png or .pdf");
    if (Panels.empty()) throw EQuarvelError("No activity to draw");
    if (Panels.size() > MaxActivityPanels)
        throw EQuarvelError(std::to_string(Panels.size()) + " panels of activity are more than the " +
                            std::to_string(MaxActivityPanels) + " a picture holds");
    // Must come before LayoutOf, whose font metrics need a running Qt application, and stay in
    // scope until the picture is made.
    const auto App = GuiApplication();  // the layout measures text
    // The callback holds Title and Panels by reference, so it must not be kept beyond this call.
    return PictureBytes(FileName, Title, LayoutOf(Title, Panels, AllSpecies(Panels)).Size,
                        [&](QPainter& P) { DrawAll(P, Title, Panels); });
}
