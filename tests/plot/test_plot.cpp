// The pictures through the picture module, loaded as quarvel-cli loads it.
#include "base/Errors.h"
#include "plot/PlotModule.h"

#include <QString>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

namespace {

namespace fs = std::filesystem;

// A mixture of von Mises curves (peaks in hours, concentrations, weights) as
// density per hour on Points evenly spaced times over 0..24 h, and Count
// records drawn from it.
TOverlapSpecies VonMises(const std::string& Name, const std::vector<std::array<double, 3>>& Peaks, size_t Count,
                         unsigned Seed, size_t Points = 256)
{
    // Density and records come from the same peaks but by separate routes: the curve is evaluated
    // exactly, the records are drawn at random, so the two agree only roughly. The weights are
    // used as given, so they must add up to 1 for the curve to enclose an area of 1.
    TOverlapSpecies S;
    S.Name = Name;
    // Radians per hour, about 0.2618; it turns hours into angles and, further down, a density per
    // radian into one per hour.
    const double PerHour = 2 * std::numbers::pi / 24;
    for (size_t k = 0; k < Points; ++k) {
        // Dividing by Points - 1 puts the first point at 0 h and the last at 24 h, so midnight is
        // there at both ends. Points must be at least 2.
        const double Theta = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(Points - 1);
        double F = 0;
        // Both the numerator and the Bessel term carry a factor exp(-Kappa), which cancels; the
        // exponent therefore never exceeds 0 and a large Kappa cannot overflow it.
        for (const auto& [Peak, Kappa, Weight] : Peaks)
            F += Weight * std::exp(Kappa * (std::cos(Theta - Peak * PerHour) - 1)) /
                 (2 * std::numbers::pi * std::cyl_bessel_i(0.0, Kappa) * std::exp(-Kappa));
        S.Density.push_back(F * PerHour);
    }
    // A fixed seed repeats the same records in each run of a build. The distribution's algorithm
    // is left to the standard library, so the tests compare the number of records, not their
    // times.
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<double> Uniform(0, 1);
    for (size_t i = 0; i < Count; ++i) {
        // Which peak, then a wrapped normal of the von Mises' spread.
        double Pick = Uniform(Random), Sum = 0;
        size_t p = 0;
        // The condition itself adds up the weights. With weights 0.6 and 0.4, a Pick of 0.5 stops
        // at peak 0 and one of 0.7 moves on to peak 1. The size test comes first, so the last peak
        // takes whatever remains, even when rounding leaves the sum just under 1.
        for (; p + 1 < Peaks.size() && (Sum += Peaks[p][2]) < Pick; ++p) {
        }
        // A von Mises curve is close to a normal one with deviation 1 / sqrt(Kappa) radians: Kappa
        // 1.5 gives 0.816 radians, or about 3.1 hours.
        const double Spread = 1 / std::sqrt(Peaks[p][1]) / PerHour;
        // Box-Muller transform of two uniform draws. Uniform can return 0 but not 1, so 1 -
        // Uniform keeps the logarithm away from 0.
        const double Normal = std::sqrt(-2 * std::log(1 - Uniform(Random))) * std::cos(2 * std::numbers::pi * Uniform(Random));
        // fmod keeps the sign of its argument, hence the second round: -1.5 stays -1.5, becomes
        // 22.5 after adding 24, and the outer fmod brings values of 24 or more back below 24.
        S.Records.push_back(std::fmod(std::fmod(Peaks[p][0] + Spread * Normal, 24) + 24, 24));
    }
    return S;
}

// Builds made-up data anew at each call, so a test may alter its copy. Muntjac has 128 curve
// points where the others have 256, which makes each picture of the whole group cope with curves
// of unequal length.
TOverlapGroup Kerinci()
{
    TOverlapGroup G;
    G.Name = "Zone 4";
    G.Species = {VonMises("tiger", {{{8, 1.5, 0.6}, {17, 2, 0.4}}}, 40, 1),
                 VonMises("sambar deer", {{{2, 1.2, 0.5}, {21, 2.5, 0.5}}}, 57, 2),
                 VonMises("muntjac", {{{10, 3, 0.7}, {15, 4, 0.3}}}, 120, 3, 128),
                 VonMises("golden cat", {{{12, 0.8, 1}}}, 18, 4),
                 VonMises("clouded leopard", {{{1, 1.8, 0.7}, {6, 3, 0.3}}}, 25, 5),
                 VonMises("Malay tapir", {{{23, 2.2, 1}}}, 60, 6)};
    // One band value is added per density value, since a band and its curve must have the same
    // number of points.
    for (TOverlapSpecies& S : G.Species)
        for (const double V : S.Density) S.Lower.push_back(0.8 * V), S.Upper.push_back(1.2 * V);
    // Six species give 15 pairs, each once. Pairs[0] is tiger and sambar deer, which the tests
    // below rely on.
    for (size_t a = 0; a < G.Species.size(); ++a)
        for (size_t b = a + 1; b < G.Species.size(); ++b) {
            TOverlapPair Pair;
            Pair.SpeciesA = G.Species[a].Name, Pair.SpeciesB = G.Species[b].Name, Pair.Estimator = "dhat4";
            // Runs from 0.54 for the first pair to 0.86 for the last, so the upper limits end at
            // 0.93, still below 1.
            Pair.Estimate = 0.5 + 0.04 * static_cast<double>(a + b);
            Pair.Lower = Pair.Estimate - 0.08, Pair.Upper = Pair.Estimate + 0.07;
            Pair.Interval = "basic0";
            G.Pairs.push_back(Pair);
        }
    return G;
}

// The bytes, also written to the build folder so that they can be looked at.
std::string Drawn(const std::string& Name, const std::string& Title, EOverlapPicture Kind, const TOverlapGroup& G)
{
    const std::string Bytes = DrawOverlapPlot(Name, Title, Kind, G);
    fs::create_directories(QUARVEL_PICTURES);
    std::ofstream(fs::path(QUARVEL_PICTURES) / Name, std::ios::binary) << Bytes;
    return Bytes;
}

// Needs four bytes from At on. The cast matters where char is signed: a byte such as 0xC0 would
// otherwise extend its sign over the higher bits. 00 00 03 C0 gives 960.
uint32_t BigEndian(const std::string& Bytes, size_t At)
{
    uint32_t V = 0;
    for (size_t k = 0; k < 4; ++k) V = V << 8 | static_cast<unsigned char>(Bytes[At + k]);
    return V;
}

// The text of every <text> element of an SVG document, which must parse.
std::vector<std::string> SvgTexts(const std::string& Svg)
{
    QXmlStreamReader Xml(QString::fromStdString(Svg));
    std::vector<std::string> Texts;
    bool Root = false;
    // atEnd also turns true at a syntax error, so broken XML ends the loop and is reported by the
    // check after it.
    while (!Xml.atEnd()) {
        Xml.readNext();
        if (Xml.isStartElement() && !Root) Root = Xml.name() == QStringLiteral("svg");
        // Text in nested elements is joined to that of its parent; by default a child element here
        // would count as an error.
        if (Xml.isStartElement() && Xml.name() == QStringLiteral("text"))
            Texts.push_back(Xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    EXPECT_TRUE(Root);
    return Texts;
}

// Matches the whole text of one element, so it also proves that the text was not split or
// extended.
bool Has(const std::vector<std::string>& Texts, const std::string& Text)
{
    return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

// A line of text, which the SVG may hold in pieces.
bool HasLine(const std::vector<std::string>& Texts, const std::string& Text)
{
    // The pieces are joined without a separator, in document order.
    std::string All;
    for (const std::string& Piece : Texts) All += Piece;
    return All.find(Text) != std::string::npos;
}

TEST(OverlapPlot, EachKindIsAValidSvgPngAndPdfOfItsSize)
{
    const TOverlapGroup G = Kerinci();
    TOverlapGroup One = G;
    One.Pairs = {G.Pairs[0]};
    // A Height of 0 stands for one not known exactly: the test then asks only for more than the
    // four rows of panels take, 1728 pixels.
    struct TCase {
        std::string Stem;
        EOverlapPicture Kind;
        const TOverlapGroup* Group;
        uint32_t Width, Height;  // PNG pixels: 2 a unit
    };
    // 15 pairs: a grid of 4 x 4 panels of 240 x 216 units under the title and legend.
    for (const TCase& Case : {TCase{"pair", EOverlapPicture::Pair, &One, 960, 960},
                              TCase{"pairs", EOverlapPicture::Pairs, &G, 2 * (4 * 240 + 72), 0},
                              TCase{"curves", EOverlapPicture::Curves, &G, 960, 960}}) {
        SCOPED_TRACE(Case.Stem);
        const std::string Png = Drawn(Case.Stem + ".png", "Tiger and sambar deer, Zone 4", Case.Kind, *Case.Group);
        // Stops the test here when the picture is too short, before the header bytes are read by
        // position.
        ASSERT_GT(Png.size(), 10000u);
        EXPECT_EQ(Png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // After the 8-byte signature come the chunk's length and its type at 12, then the width at
        // 16 and the height at 20.
        EXPECT_EQ(Png.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian(Png, 16), Case.Width);
        if (Case.Height) EXPECT_EQ(BigEndian(Png, 20), Case.Height);
        else EXPECT_GT(BigEndian(Png, 20), 2u * 4 * 216);

        const std::string Pdf = Drawn(Case.Stem + ".pdf", "Tiger and sambar deer, Zone 4", Case.Kind, *Case.Group);
        EXPECT_TRUE(Pdf.starts_with("%PDF-"));
        EXPECT_NE(Pdf.rfind("%%EOF"), std::string::npos);
        // 7 inches for 480 units: 504 points for the square pictures.
        if (Case.Height) {
            EXPECT_NE(Pdf.find("/MediaBox [0 0 504.000000 504.000000]"), std::string::npos);
        }

        const std::vector<std::string> Texts =
            SvgTexts(Drawn(Case.Stem + ".svg", "Tiger and sambar deer, Zone 4", Case.Kind, *Case.Group));
        EXPECT_TRUE(Has(Texts, "Tiger and sambar deer, Zone 4"));
        for (const char* Tick : {"0", "6", "12", "18", "24"}) EXPECT_TRUE(Has(Texts, Tick)) << Tick;
    }
}

TEST(OverlapPlot, NamesTheSpeciesAndTheEstimateWithItsInterval)
{
    TOverlapGroup G = Kerinci();
    G.Pairs = {G.Pairs[0]};
    G.Pairs[0].Estimate = 0.781;
    G.Pairs[0].Lower = 0.702, G.Pairs[0].Upper = 0.853;
    std::vector<std::string> Texts = SvgTexts(DrawOverlapPlot("p.svg", "Zone 4", EOverlapPicture::Pair, G));
    EXPECT_TRUE(Has(Texts, "tiger (n = 40)"));
    EXPECT_TRUE(Has(Texts, "sambar deer (n = 57)"));
    // The estimator dhat4 is shown as a delta with subscript 4, and the limits are joined by an en
    // dash.
    EXPECT_TRUE(HasLine(Texts, "\u0394\u2084 = 0.781, 95 % CI 0.702\u20130.853 (basic0)"));
    EXPECT_TRUE(Has(Texts, "Time of day (h)"));

    // Without an interval only the estimate; another estimator by its label.
    G.Pairs[0].Lower.reset(), G.Pairs[0].Upper.reset();
    G.Pairs[0].Estimator = "dhat1";
    Texts = SvgTexts(DrawOverlapPlot("p.svg", "Zone 4", EOverlapPicture::Pair, G));
    EXPECT_TRUE(HasLine(Texts, "\u0394\u2081 = 0.781"));
    EXPECT_FALSE(HasLine(Texts, "CI"));

    // Every pair of the grid under its two names and its estimate.
    const TOverlapGroup All = Kerinci();
    Texts = SvgTexts(DrawOverlapPlot("g.svg", "Zone 4", EOverlapPicture::Pairs, All));
    for (const TOverlapPair& Pair : All.Pairs) {
        EXPECT_TRUE(Has(Texts, Pair.SpeciesA)) << Pair.SpeciesA;
        EXPECT_TRUE(Has(Texts, Pair.SpeciesB)) << Pair.SpeciesB;
    }
    // The first pair: 0.5 + 0.04 * (0 + 1) = 0.54, less 0.08 and plus 0.07.
    EXPECT_TRUE(HasLine(Texts, "\u0394\u2084 0.540 (0.460\u20130.610)"));
}

TEST(OverlapPlot, RefusesWhatItCannotDraw)
{
    struct TCase {
        const char* What;
        std::function<void(TOverlapGroup&)> Spoil;
        std::string File, Message;
    };
    for (const TCase& Case : std::vector<TCase>{
             {"ending", [](TOverlapGroup&) {}, "p.gif", "The picture file must end in .svg, .png or .pdf"},
             {"unknown species", [](TOverlapGroup& G) { G.Pairs[0].SpeciesB = "leopard"; }, "p.svg",
              "The pair names species \"leopard\", which has no curve in the picture"},
             {"one point", [](TOverlapGroup& G) { G.Species[1].Density = {0.1}; G.Species[1].Lower = G.Species[1].Upper = {}; },
              "p.svg", "The activity curve of \"sambar deer\" has fewer than two points"},
             {"band", [](TOverlapGroup& G) { G.Species[0].Upper.pop_back(); }, "p.png",
              "The activity curve of \"tiger\" and its band have different numbers of points"},
             {"not a number", [](TOverlapGroup& G) { G.Species[0].Records.push_back(std::nan("")); }, "p.pdf",
              "The activity curve of \"tiger\" has a value that is not a number"},
             {"no pairs", [](TOverlapGroup& G) { G.Pairs.clear(); }, "p.svg", "No pair of species to draw"},
         }) {
        // A fresh group for each case, so that one case's damage does not reach the next.
        TOverlapGroup G = Kerinci();
        Case.Spoil(G);
        try {
            DrawOverlapPlot(Case.File, "t", EOverlapPicture::Pair, G);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << Case.What;
        } catch (const EQuarvelError& Error) {
            EXPECT_EQ(std::string(Error.what()), Case.Message) << Case.What;
        }
    }
    // Curves alone need no pair.
    TOverlapGroup G = Kerinci();
    G.Pairs.clear();
    EXPECT_NO_THROW(DrawOverlapPlot("c.svg", "t", EOverlapPicture::Curves, G));
}

// A title too long for a line breaks between words, never inside one; beyond
// two lines it ends at a word with an ellipsis.
TEST(PictureTitles, BreakBetweenWords)
{
    // The file name must come out whole on the second line: its underscores are no place to break.
    const std::string Title = "Activity over the day in kerinci_pivot_missing23.csv";
    const std::vector<std::string> Texts =
        SvgTexts(DrawActivityPlot("a.svg", Title, {{"", {"tiger", "tapir"}, {std::vector<double>(24, 100.0 / 24),
                                                                               std::vector<double>(24, 100.0 / 24)}}}));
    EXPECT_TRUE(Has(Texts, "Activity over the day in"));
    EXPECT_TRUE(Has(Texts, "kerinci_pivot_missing23.csv"));

    const std::string Long(30, 'x');
    TOverlapGroup G = Kerinci();
    const std::vector<std::string> Cut = SvgTexts(
        DrawOverlapPlot("c.svg", "Activity curves of " + Long + " and " + Long + " and " + Long, EOverlapPicture::Curves, G));
    EXPECT_TRUE(Has(Cut, "Activity curves of"));
    // The second line keeps one long name and the word after it; the other two names give way to
    // the ellipsis.
    EXPECT_TRUE(Has(Cut, Long + " and \u2026"));
}

}  // namespace
