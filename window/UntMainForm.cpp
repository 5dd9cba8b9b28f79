#include "window/UntMainForm.h"

#include "window/UntApplication.h"
#include "ui_UntMainForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace {

std::string ToText(const QString& Text) { return Text.toLocal8Bit().toStdString(); }

QString FromText(const std::string& Text) { return QString::fromLocal8Bit(QByteArray::fromStdString(Text)); }

// Tahoma where it is installed; otherwise a sans font of about its width, so the
// labels fit the widths they were laid out for.
QFont WindowFont()
{
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(11);
    return Font;
}

}  // namespace

TFrmMain::TFrmMain(QWidget* Parent)
    : QDialog(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Form(std::make_unique<Ui::FrmMain>())
{
    Form->setupUi(this);
    setFont(WindowFont());
    // The stored label widths fit Tahoma; with a wider fallback font a label
    // grows to its text, as a label that sizes itself to its caption does.
    for (QLabel* Label : findChildren<QLabel*>())
        Label->resize(std::max(Label->width(), Label->sizeHint().width()), Label->height());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    move(0, 0);
    Form->UpDown1->setBuddy(Form->EdtNumIteractions);
    Form->EdtInputData->setFocus();

    connect(Form->BtnRun, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BtnRunClick(); }); });
    connect(Form->BtnExit, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BtnExitClick(); }); });
    RunHandler(this, [this] { FormCreate(); });
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::FormCreate() {}

// Closing the last window ends the event loop, as the close box does.
void TFrmMain::BtnExitClick() { close(); }

std::string TFrmMain::InputDataText() const { return ToText(Form->EdtInputData->text()); }

std::string TFrmMain::OutPutDataText() const { return ToText(Form->EdtOutPutData->text()); }

std::string TFrmMain::NumIteractionsText() const { return ToText(Form->EdtNumIteractions->text()); }

void TFrmMain::CopyToClipboard(const std::string& Text)
{
    QClipboard* Clipboard = QGuiApplication::clipboard();
    const QString Summary = FromText(Text);
    Clipboard->setText(Summary, QClipboard::Clipboard);
    // Reading it back finds a platform without a usable clipboard; on the display
    // servers whose clipboard has an owner, the server may also have refused us.
    // (Offscreen platforms keep it in the process and report no owner.)
    const QString Platform = QGuiApplication::platformName();
    const bool HasOwner = Platform == QLatin1String("xcb") || Platform.startsWith(QLatin1String("wayland"));
    if (Clipboard->text(QClipboard::Clipboard) != Summary || (HasOwner && !Clipboard->ownsClipboard()))
        throw EQuarvelError("Cannot open clipboard");
}

void TFrmMain::ShowMessage(const std::string& Text)
{
    ShowMessageBox(this, FromText(Text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

// A dialog would hide itself on Escape; this window stays.
void TFrmMain::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape)
        Event->accept();
    else
        QDialog::keyPressEvent(Event);
}
