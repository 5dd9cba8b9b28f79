/*
 * Arrow clicks and the Up and Down keys caught in the buddy edit all end in stepBy, which computes
 * a clamped value and writes it to the edit. Position keeps that value as the fallback start.
 * Until setBuddy supplies an edit, steps change Position alone.
 */
#include "window/UntUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton* MakeArrow(QWidget* Parent, Qt::ArrowType Direction)
{
    auto* Arrow = new QToolButton(Parent);
    Arrow->setArrowType(Direction);
    // A held arrow keeps emitting clicked, so the number goes on stepping.
    Arrow->setAutoRepeat(true);
    Arrow->setFocusPolicy(Qt::NoFocus);
    return Arrow;
}

}  // namespace

TUpDown::TUpDown(QWidget* Parent)
    : QWidget(Parent), UpArrow(MakeArrow(this, Qt::UpArrow)), DownArrow(MakeArrow(this, Qt::DownArrow))
{
    setFocusPolicy(Qt::NoFocus);
    connect(UpArrow, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(DownArrow, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void TUpDown::setBuddy(QLineEdit* Edit)
{
    if (Buddy) Buddy->removeEventFilter(this);
    Buddy = Edit;
    if (Buddy) Buddy->installEventFilter(this);
}

void TUpDown::stepBy(int Steps)
{
    int From = Position;
    if (Buddy) {
        bool IsNumber = false;
        // Empty text or a number beyond int leaves IsNumber false, and Position stays the start.
        const int Typed = Buddy->text().toInt(&IsNumber);
        if (IsNumber) From = Typed;
    }
    // 64-bit, so that a typed number near the int limits cannot overflow.
    const long long To = static_cast<long long>(From) + static_cast<long long>(Steps) * SingleStep;
    // With limits 0 and 100, a typed 250 stepped down gives 249, stored as 100. The clamp needs
    // Minimum <= Maximum.
    Position = static_cast<int>(std::clamp<long long>(To, Minimum, Maximum));
    if (Buddy) Buddy->setText(QString::number(Position));
}

bool TUpDown::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Buddy && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        // Keypad arrows carry KeypadModifier; combinations such as Shift+Up stay with the edit.
        const bool Plain = Key->modifiers() == Qt::NoModifier || Key->modifiers() == Qt::KeypadModifier;
        if (Plain && (Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Down)) {
            stepBy(Key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TUpDown::resizeEvent(QResizeEvent* Event)
{
    // The upper arrow takes the smaller half, the lower one the rest.
    const int UpperHeight = height() / 2;
    UpArrow->setGeometry(0, 0, width(), UpperHeight);
    // A height of 21 splits into 10 and 11, leaving no gap.
    DownArrow->setGeometry(0, UpperHeight, width(), height() - UpperHeight);
    QWidget::resizeEvent(Event);
}
