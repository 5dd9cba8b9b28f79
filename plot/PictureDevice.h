// The pictures' one way to their bytes: an SVG, PNG or PDF document drawn by
// QPainter without a display.
#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

// The bytes of the picture Draw paints on Size drawing units, as SVG, PNG or
// PDF by the ending of FileName. The PNG has 2 pixels a unit at 300 dots an
// inch, and the PDF the PNG's physical size, or PdfWidth inches wide when it
// is given (the height in proportion). Errors raise EQuarvelError.
std::string PictureBytes(const std::string& FileName, const std::string& Title, QSize Size,
                         const std::function<void(QPainter&)>& Draw, double PdfWidth = 0);

// Text in at most MaxLines lines no wider than Width, broken at its spaces; when
// it does not fit, the last line ends at a word with an ellipsis, and a lone
// word too wide for a line loses its middle (a long file name keeps its ending).
QStringList WrapText(const QString& Text, const QFont& Font, double Width, int MaxLines);

// The colour of the K-th species: Okabe and Ito's colours, which stay apart for
// the colour-blind and in print, yellow left out (too faint on white), then
// darker tones.
QColor SpeciesColour(size_t K);
inline constexpr size_t SpeciesColours = 12;

// The QGuiApplication that fonts need, for as long as the pointer lives, or
// nothing when there is one already.
std::unique_ptr<QGuiApplication> GuiApplication();
