// The pictures' one way to their bytes: an SVG, PNG or PDF document drawn by
// QPainter without a display.
#pragma once

#include <QGuiApplication>
#include <QPainter>
#include <QSize>

#include <functional>
#include <memory>
#include <string>

// The bytes of the picture Draw paints on Size drawing units, as SVG, PNG or
// PDF by the ending of FileName. The PNG has 2 pixels a unit at 300 dots an
// inch, and the PDF the PNG's physical size. Errors raise EQuarvelError.
std::string PictureBytes(const std::string& FileName, const std::string& Title, QSize Size,
                         const std::function<void(QPainter&)>& Draw);

// The QGuiApplication that fonts need, for as long as the pointer lives, or
// nothing when there is one already.
std::unique_ptr<QGuiApplication> GuiApplication();
