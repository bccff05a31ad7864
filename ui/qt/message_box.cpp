// The boxes of the Qt back end, all of one look: the message display, the
// question, and the error and warning boxes with the style's critical or
// warning icon beside their text; the window's font, plain buttons.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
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

// The primary screen's area for windows (the screen less its panels).
QRect WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, Scaled(1024), Scaled(768));
}

// A box's text: read-only, drawn like a label on the box's background. Lines
// wider than half the screen wrap at word boundaries, and a word too long
// for a line (a row of "=", say) anywhere in it, so that no character is
// cut off. The view is as wide as its widest line and as high as all its
// lines, until FitIntoWorkArea gives it a scroll bar.
QTextEdit* MakeBoxText(QWidget& box, const QString& text) {
  auto* view = new QTextEdit(&box);
  view->setObjectName(QStringLiteral("MessageText"));
  view->setReadOnly(true);
  view->setTextInteractionFlags(Qt::NoTextInteraction);
  view->setFocusPolicy(Qt::NoFocus);
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setLineWrapMode(QTextEdit::WidgetWidth);
  view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  view->setPalette(palette);
  view->document()->setDocumentMargin(0);
  view->setPlainText(text);

  // Measured in the font the view will draw in, once the style had its say.
  box.ensurePolished();
  view->ensurePolished();
  const QFontMetrics metrics(view->document()->defaultFont());
  int widest = 0;
  for (const QString& line : text.split(QChar('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const int width = std::clamp(widest + 1, 1, WorkArea().width() / 2);
  // Laid out apart from the view, which lays out its text again for its
  // own width whenever it changes.
  QTextDocument measured;
  measured.setDefaultFont(view->document()->defaultFont());
  measured.setDocumentMargin(0);
  measured.setDefaultTextOption(view->document()->defaultTextOption());
  measured.setPlainText(text);
  measured.setTextWidth(width);
  const int height = static_cast<int>(std::ceil(measured.size().height()));
  view->setFixedSize(width, std::max(height, metrics.height()));
  return view;
}

// Keeps the box inside the work area, its frame included: where all of its
// text is too high for the screen, the text scrolls, with the lines nearest
// the end (where a build's output ends) in view.
void FitIntoWorkArea(QWidget& box, QTextEdit& view) {
  box.layout()->activate();
  const QRect area = WorkArea();
  // The window manager's frame is not known before the box is shown; a
  // title bar and a border are about this much.
  const int frame = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box) + Scaled(12);
  const int rest = box.layout()->totalMinimumSize().height() - view.height();
  const int room = area.height() - frame - rest;
  if (view.height() <= room) return;
  const int lines = QFontMetrics(view.font()).lineSpacing();
  const int bar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view.setFixedSize(view.width() + bar, std::max(room, 3 * lines));
  // The caret at the end keeps the end in view.
  view.moveCursor(QTextCursor::End);
}

// The width of the strut that makes room for the whole caption, in a box
// whose layout has `sides` besides: never so wide that the box leaves the
// work area.
int CaptionStrut(const QString& caption, int sides) {
  return std::max(
      0, std::min(ClientWidthForCaption(caption), WorkArea().width() - Scaled(16)) - sides);
}

// Runs a modal box centred on the screen, in front and active, with no
// taskbar entry of its own. Shown first, the box has its final size when it
// is centred; exec() then only runs its loop. How the box was closed does
// not matter to the caller.
void ShowModalCentred(QDialog& box) {
  FrameForWayland(box);
  box.adjustSize();
  KeepOutOfTaskbar(box);
  ShowCentredInFront(box);
  box.exec();
}

}  // namespace

// Every box: the text, in full, with the style's icon to its left where
// `icon` names one (an error's or a warning's), and the buttons centred
// below it, the focus on `preferred`, Enter pressing the focused button,
// `cancel` the answer of Esc and the close box. Returns the index of the
// button pressed.
int QtApplication::RunTextBox(const std::string& caption, const std::string& text, const char* name,
                              const std::vector<QString>& buttons, std::size_t preferred,
                              std::size_t cancel, int icon) {
  PrepareBoxAccessibility();
  QDialog box(BoxOwner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  box.setObjectName(QString::fromLatin1(name));
  box.setWindowTitle(ToQString(caption));
  box.setWindowModality(Qt::ApplicationModal);
  if (mainWindow_) box.setFont(mainWindow_->font());

  const int kSideMargin = Scaled(16);
  const QString shown = BoxText(text);
  // The icon first, so that a screen reader meets the parts in the order
  // they are seen: the icon, the text, the buttons.
  QLabel* picture = nullptr;
  if (icon >= 0) {
    picture = new QLabel(&box);
    picture->setObjectName(QStringLiteral("MessageIcon"));
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    picture->setPixmap(box.style()
                           ->standardIcon(static_cast<QStyle::StandardPixmap>(icon), nullptr, &box)
                           .pixmap(size, size));
  }
  QTextEdit* view = MakeBoxText(box, shown);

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
  if (picture != nullptr) {
    // The icon at the style's size for a message box, beside the text's
    // first line.
    auto* top = new QHBoxLayout();
    top->setSpacing(Scaled(12));
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(view);
    column->addLayout(top);
  } else {
    column->addWidget(view);
  }
  // Wide enough, too, for the whole caption in a title bar.
  column->addItem(new QSpacerItem(CaptionStrut(ToQString(caption), 2 * kSideMargin), 0,
                                  QSizePolicy::Fixed, QSizePolicy::Minimum));
  column->addLayout(row);
  FitIntoWorkArea(box, *view);
  if (focused != nullptr) focused->setFocus(Qt::OtherFocusReason);
  AnnounceBox(box, *view, shown);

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
  RunTextBox(caption, text, "WarningBox", {QStringLiteral("OK")}, 0, 0,
             QStyle::SP_MessageBoxWarning);
}

void QtApplication::ShowErrorBox(const std::string& caption, const std::string& text) {
  RunTextBox(caption, text, "ErrorBox", {QStringLiteral("OK")}, 0, 0,
             QStyle::SP_MessageBoxCritical);
}

}  // namespace ui::qt
