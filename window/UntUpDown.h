// An up-down spinner: two arrow buttons that step the number in an edit.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The arrows take the number in the buddy edit, step it by singleStep
// within minimum ... maximum and write it back, without thousands separator.
// A text that is not a number steps from the last position instead. The Up and
// Down keys in the edit do the same as the arrows. The spinner itself never
// takes the focus, so the edit keeps it while the arrows are clicked.
class TUpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(int position READ position WRITE setPosition)

public:
    explicit TUpDown(QWidget* Parent = nullptr);

    int minimum() const { return Minimum; }
    int maximum() const { return Maximum; }
    int singleStep() const { return SingleStep; }
    int position() const { return Position; }
    void setMinimum(int Value) { Minimum = Value; }
    void setMaximum(int Value) { Maximum = Value; }
    void setSingleStep(int Value) { SingleStep = Value; }
    void setPosition(int Value) { Position = Value; }

    void setBuddy(QLineEdit* Edit);
    // Steps is +1 for the up arrow, -1 for the down arrow.
    void stepBy(int Steps);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    QToolButton* UpArrow;
    QToolButton* DownArrow;
    QLineEdit* Buddy = nullptr;
    int Minimum = 0;
    int Maximum = 100;
    int SingleStep = 1;
    int Position = 0;
};
