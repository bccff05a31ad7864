// The boxes of the Qt back end: the message display and the question,
// dialogs of our own, and the error and warning boxes, Qt's message box with
// its critical or warning icon.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <vector>

#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

namespace {

// Text as the boxes show it: line breaks of either kind start a new line.
QString BoxText(const std::string& text) {
  QString q = ToQString(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QChar('\r'), QChar('\n'));
  return q;
}

// Runs a modal box centred on the screen, in front and active, with no
// taskbar entry of its own. Shown first, the box has its final size when it
// is centred; exec() then only runs its loop. How the box was closed does
// not matter to the caller.
void ShowModalCentred(QDialog& box) {
  box.adjustSize();
  KeepOutOfTaskbar(box);
  ShowCentredInFront(box);
  box.exec();
}

}  // namespace

// The message display and the question: the text, in full, and the buttons
// centred below it, the focus on `preferred`, Enter pressing the focused
// button, `cancel` the answer of Esc and the close box. Returns the index of the button pressed.
int QtApplication::RunTextBox(const std::string& caption, const std::string& text, const char* name,
                              const std::vector<QString>& buttons, std::size_t preferred,
                              std::size_t cancel) {
  QDialog box(BoxOwner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  box.setObjectName(QString::fromLatin1(name));
  box.setWindowTitle(ToQString(caption));
  box.setWindowModality(Qt::ApplicationModal);
  if (mainWindow_) box.setFont(mainWindow_->font());

  const int kSideMargin = Scaled(16);
  const QString shown = BoxText(text);
  auto* label = new QLabel(&box);
  label->setObjectName(QStringLiteral("MessageText"));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setWordWrap(true);
  label->setText(shown);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // Lines wider than half the screen wrap at word boundaries; the box grows
  // to the text.
  const QFontMetrics metrics(label->font());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int limit = screen != nullptr ? screen->availableGeometry().width() / 2 : Scaled(640);
  int widest = 0;
  for (const QString& line : shown.split(QChar('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const int width = std::min(widest + 1, limit);
  const QRect needed = metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2),
                                            Qt::TextWordWrap | Qt::AlignLeft, shown);
  label->setFixedSize(std::max(width, needed.width()), std::max(needed.height(), metrics.height()));

  int pressed = static_cast<int>(cancel);
  auto* row = new QHBoxLayout();
  row->setSpacing(Scaled(8));
  row->addStretch();
  QPushButton* focused = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(buttons[i], &box);
    button->setObjectName(buttons[i]);
    // As in a native dialog: Enter presses the button with the focus, which
    // alone looks like the default then; `preferred` is the default while
    // no other button has the focus.
    button->setAutoDefault(true);
    button->setDefault(i == preferred);
    button->setMinimumWidth(Scaled(75));
    QObject::connect(button, &QPushButton::clicked, &box, [&box, &pressed, i] {
      pressed = static_cast<int>(i);
      box.done(QDialog::Accepted);
    });
    row->addWidget(button);
    if (i == preferred) focused = button;
  }
  row->addStretch();

  auto* column = new QVBoxLayout(&box);
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->setContentsMargins(kSideMargin, Scaled(16), kSideMargin, Scaled(12));
  column->setSpacing(Scaled(16));
  column->addWidget(label);
  // Wide enough, too, for the whole caption in a title bar.
  column->addItem(new QSpacerItem(ClientWidthForCaption(ToQString(caption)) - 2 * kSideMargin, 0,
                                  QSizePolicy::Fixed, QSizePolicy::Minimum));
  column->addLayout(row);
  if (focused != nullptr) focused->setFocus(Qt::OtherFocusReason);
  AnnounceBox(box, shown);

  ShowModalCentred(box);
  return pressed;
}

void QtApplication::ShowMessageBox(const std::string& caption, const std::string& text) {
  RunTextBox(caption, text, "MessageBox", {QStringLiteral("OK")}, 0, 0);
}

bool QtApplication::AskQuestion(const std::string& caption, const std::string& text) {
  return RunTextBox(caption, text, "QuestionBox", {QStringLiteral("Ja"), QStringLiteral("Nein")}, 1,
                    1) == 0;
}

void QtApplication::ShowWarningBox(const std::string& caption, const std::string& text) {
  ShowSystemStyleBox(caption, text, QMessageBox::Warning, "WarningBox");
}

void QtApplication::ShowErrorBox(const std::string& caption, const std::string& text) {
  ShowSystemStyleBox(caption, text, QMessageBox::Critical, "ErrorBox");
}

void QtApplication::ShowSystemStyleBox(const std::string& caption, const std::string& text,
                                       int icon, const char* name) {
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), ToQString(caption), BoxText(text),
                  QMessageBox::Ok, BoxOwner());
  box.setObjectName(QString::fromLatin1(name));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  // Qt sizes the box to its layout: a strut across it makes room for the
  // whole caption.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QMargins margins = grid->contentsMargins();
    const int strut = ClientWidthForCaption(ToQString(caption)) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(strut, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  ShowModalCentred(box);
}

}  // namespace ui::qt
