#include "ui/qt/qt_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "ui/command_guard.h"
#include "ui/qt/qt_accessibility.h"

// A compiled-in resource of a static library needs its initialiser called once.
static void InitialiseIconResource() { Q_INIT_RESOURCE(firmwaretool_icon); }

namespace qtui {

namespace {

const char kIconPath[] = ":/firmwaretool/firmwaretool.png";

// The program's name in what it writes to standard error.
const char kProgramName[] = "firmwaretool";

const char kNoDisplay[] =
    "Keine grafische Anzeige gefunden (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt).";
// "Die grafische Anzeige "<name>" kann nicht geöffnet werden."
const char kDisplayFailed[] = "Die grafische Anzeige \"%s\" kann nicht geöffnet werden.";

// Qt ends the process with abort() when it cannot open the display. While
// the application is being made, such a fatal message ends the program
// instead with our own message and exit code 1.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  const QByteArray display = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                 ? qgetenv("DISPLAY")
                                 : qgetenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "%s: ", kProgramName);
  std::fprintf(stderr, kDisplayFailed, display.constData());
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  std::_Exit(1);
}

double ScaleFactor() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1.0;
  const double dpi = screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

QRect ScaledRect(const ui::Bounds& b) {
  return QRect(Scaled(b.left), Scaled(b.top), Scaled(b.width), Scaled(b.height));
}

QColor ToQColor(ui::Color c) { return QColor(c.r, c.g, c.b); }

// The main window: a close by any means ends the event loop that Run started.
class FormWindow final : public QWidget {
 public:
  FormWindow() : QWidget(nullptr, Qt::Window) {}
  bool endsLoop = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (event->isAccepted() && endsLoop) QCoreApplication::exit(0);
  }
};

// A push button that answers Enter as a Windows button does while it has the
// focus; Space is handled by Qt already. It is never a default button.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// A radio item that, like a Windows one, takes a click anywhere on its area,
// not only on its circle and text.
class RadioItem final : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Text as the boxes show it: line breaks of either kind start a new line.
QString BoxText(const std::string& text) {
  QString q = ToQString(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QChar('\r'), QChar('\n'));
  return q;
}

// Centres the window with its frame, as far as the frame is known yet.
void CentreOnPrimaryScreen(QWidget& widget) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect frame = widget.frameGeometry();
  QRect centred(QPoint(0, 0), frame.size());
  centred.moveCenter(screen->availableGeometry().center());
  widget.move(widget.pos() + (centred.topLeft() - frame.topLeft()));
}

// Runs a modal box centred on the screen. Shown first, the box has its final
// size (and frame) when it is centred; exec() then only runs its loop. How
// the box was closed does not matter to the caller.
void ShowModalCentred(QDialog& box) {
  box.adjustSize();
  CentreOnPrimaryScreen(box);
  box.show();
  CentreOnPrimaryScreen(box);
  box.exec();
}

}  // namespace

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QFont FormFont(const ui::FontProperties& font) {
  QFont result;
  // The stored face first, then faces of about its width; fontconfig's own
  // choice for an unknown name is often a much wider face.
  result.setFamilies({ToQString(font.name), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
  result.setStyleHint(QFont::SansSerif);
  result.setPointSize(font.pointSize);
  result.setWeight(QFont::Normal);
  result.setItalic(false);
  return result;
}

int Scaled(int pixels96) { return static_cast<int>(std::lround(pixels96 * ScaleFactor())); }

// ---- Label ----

QtLabel::QtLabel(const ui::ControlProperties& p, QWidget* parent)
    : name_(p.name),
      autoSize_(p.autoSize),
      height_(Scaled(p.bounds.height)),
      label_(new QLabel(parent)) {
  label_->setObjectName(ToQString(p.name));
  label_->setTextFormat(Qt::PlainText);
  label_->setFocusPolicy(Qt::NoFocus);
  label_->setText(ToQString(p.text));
  label_->setGeometry(ScaledRect(p.bounds));
  FitToText();
}

bool QtLabel::Enabled() const { return label_->isEnabled(); }
void QtLabel::SetEnabled(bool enabled) { label_->setEnabled(enabled); }

std::string QtLabel::Caption() const { return FromQString(label_->text()); }

void QtLabel::SetCaption(const std::string& caption) {
  label_->setText(ToQString(caption));
  FitToText();
  if (described_) described_->setAccessibleDescription(label_->text());
}

void QtLabel::Describe(QWidget* field) {
  described_ = field;
  field->setAccessibleDescription(label_->text());
}

void QtLabel::SetFontColor(ui::Color color) {
  color_ = color;
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  label_->setPalette(palette);
}

void QtLabel::FitToText() {
  if (!autoSize_) return;
  const QSize hint = label_->sizeHint();
  label_->resize(hint.width(), std::max(height_, hint.height()));
}

// ---- Edit ----

QtEdit::QtEdit(const ui::ControlProperties& p, QWidget* parent)
    : name_(p.name), held_(ToQString(p.text)), edit_(new QLineEdit(parent)) {
  edit_->setObjectName(ToQString(p.name));
  edit_->setGeometry(ScaledRect(p.bounds));
  edit_->setFocusPolicy(Qt::StrongFocus);
  // The stored text arrives before anything listens: building raises nothing.
  edit_->setText(held_);
  // Qt selects the whole text when the field is entered with Tab or
  // Shift+Tab, and places the caret where a mouse click falls.
  QObject::connect(edit_, &QLineEdit::textChanged, edit_,
                   [this](const QString& text) { TextChanged(text); });
}

bool QtEdit::Enabled() const { return edit_->isEnabled(); }
void QtEdit::SetEnabled(bool enabled) { edit_->setEnabled(enabled); }

std::string QtEdit::Text() const { return FromQString(edit_->text()); }

void QtEdit::SetText(const std::string& text) {
  const QString q = ToQString(text);
  if (q == edit_->text()) return;
  edit_->setText(q);
}

void QtEdit::TextChanged(const QString& text) {
  if (text == held_) return;
  held_ = text;
  ui::RunGuarded(OnChange);
}

// ---- Button ----

QtButton::QtButton(const ui::ControlProperties& p, QWidget* parent)
    : name_(p.name), button_(new PushButton(ToQString(p.text), parent)) {
  button_->setObjectName(ToQString(p.name));
  button_->setGeometry(ScaledRect(p.bounds));
  button_->setFocusPolicy(Qt::StrongFocus);
  button_->setAutoDefault(false);
  button_->setDefault(false);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { ui::RunGuarded(OnClick); });
}

// Qt moves the focus on to the next widget when the focused one is disabled.
bool QtButton::Enabled() const { return button_->isEnabled(); }
void QtButton::SetEnabled(bool enabled) { button_->setEnabled(enabled); }

// ---- Radio group ----

QtRadioGroup::QtRadioGroup(const ui::ControlProperties& p, QWidget* parent)
    : name_(p.name),
      index_(-1),
      box_(new QGroupBox(ToQString(p.text), parent)),
      group_(new QButtonGroup(box_)) {
  box_->setObjectName(ToQString(p.name));
  box_->setGeometry(ScaledRect(p.bounds));
  box_->setFocusPolicy(Qt::NoFocus);
  group_->setExclusive(true);
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(Scaled(8), Scaled(2), Scaled(4), Scaled(2));
  column->setSpacing(0);
  for (std::size_t i = 0; i < p.items.size(); ++i) {
    auto* item = new RadioItem(ToQString(p.items[i]), box_);
    item->setObjectName(ToQString(p.name + "_" + std::to_string(i)));
    item->setFocusPolicy(Qt::StrongFocus);
    group_->addButton(item, static_cast<int>(i));
    column->addWidget(item, 1);
  }
  SetItemIndex(p.itemIndex);
  // idClicked comes from the mouse and from the arrow keys, never from
  // setChecked, so the stored selection raises nothing.
  QObject::connect(group_, &QButtonGroup::idClicked, box_, [this](int index) { Picked(index); });
}

bool QtRadioGroup::Enabled() const { return box_->isEnabled(); }
void QtRadioGroup::SetEnabled(bool enabled) { box_->setEnabled(enabled); }

void QtRadioGroup::SetItemIndex(int index) {
  QAbstractButton* item = group_->button(index);
  if (item == nullptr) {
    // An exclusive group keeps one button checked; lift that for a moment.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons()) button->setChecked(false);
    group_->setExclusive(true);
    index_ = -1;
    FixTabStop();
    return;
  }
  item->setChecked(true);
  index_ = index;
  FixTabStop();
}

void QtRadioGroup::FixTabStop() {
  // As in a Windows dialog, Tab reaches the group at its selected item only
  // (at the first one while none is selected); the arrow keys move inside.
  QAbstractButton* stop = group_->checkedButton();
  if (stop == nullptr) stop = group_->button(0);
  for (QAbstractButton* button : group_->buttons()) {
    button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

std::vector<QWidget*> QtRadioGroup::Items() const {
  std::vector<QWidget*> items;
  for (int i = 0; QAbstractButton* button = group_->button(i); ++i) items.push_back(button);
  return items;
}

void QtRadioGroup::Picked(int index) {
  if (index == index_) return;
  FixTabStop();
  index_ = index;
  ui::RunGuarded(OnClick);
}

// ---- Form ----

QtForm::QtForm(const ui::FormProperties& p) : window_(std::make_unique<FormWindow>()) {
  QWidget& window = *window_;
  window.setObjectName(ToQString(p.name));
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  window.setWindowTitle(ToQString(p.caption));
  window.setFont(FormFont(p.font));
  window.setFixedSize(Scaled(p.clientWidth), Scaled(p.clientHeight));

  std::vector<std::pair<int, std::vector<QWidget*>>> stops;
  for (const auto& control : p.controls) {
    std::unique_ptr<ui::Control> made;
    std::vector<QWidget*> focusable;
    switch (control.kind) {
      case ui::ControlKind::Label:
        made = std::make_unique<QtLabel>(control, &window);
        break;
      case ui::ControlKind::Edit: {
        auto edit = std::make_unique<QtEdit>(control, &window);
        focusable.push_back(edit->Widget());
        made = std::move(edit);
        break;
      }
      case ui::ControlKind::Button: {
        auto button = std::make_unique<QtButton>(control, &window);
        focusable.push_back(button->Widget());
        made = std::move(button);
        break;
      }
      case ui::ControlKind::RadioGroup: {
        auto group = std::make_unique<QtRadioGroup>(control, &window);
        focusable = group->Items();
        made = std::move(group);
        break;
      }
    }
    if (control.tabOrder >= 0) {
      stops.emplace_back(control.tabOrder, std::move(focusable));
    } else {
      for (QWidget* widget : focusable) widget->setFocusPolicy(Qt::NoFocus);
    }
    controls_.emplace(control.name, std::move(made));
  }

  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& stop : stops)
    tabChain_.insert(tabChain_.end(), stop.second.begin(), stop.second.end());
  for (std::size_t i = 1; i < tabChain_.size(); ++i)
    QWidget::setTabOrder(tabChain_[i - 1], tabChain_[i]);
  LinkFieldLabels(p, *this);
}

QtForm::~QtForm() = default;

ui::Control& QtForm::Find(std::string_view name) {
  const auto found = controls_.find(name);
  if (found == controls_.end()) throw std::logic_error("no control " + std::string(name));
  return *found->second;
}

void QtForm::Close() { window_->close(); }

// ---- Application ----

namespace {

// QApplication keeps references to these for its whole life.
int argumentCount = 1;
char programName[] = "firmwaretool";
char* arguments[] = {programName, nullptr};

}  // namespace

QtApplication::QtApplication() {
  if (QCoreApplication::instance() == nullptr) {
    // Without a platform named and without a display there is nothing Qt
    // could open; say so plainly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      throw std::runtime_error(kNoDisplay);
    }
    const QtMessageHandler previous = qInstallMessageHandler(&StartupMessageHandler);
    ownApplication_ = std::make_unique<QApplication>(argumentCount, arguments);
    qInstallMessageHandler(previous);
  }
  InitialiseIconResource();
  QGuiApplication::setDesktopFileName(QStringLiteral("firmwaretool"));
  QGuiApplication::setWindowIcon(QIcon(QString::fromLatin1(kIconPath)));
}

QtApplication::~QtApplication() = default;

void QtApplication::SetTitle(const std::string& title) {
  title_ = title;
  // The application name is what a desktop may show for the program. The
  // display name stays unset: Qt would append it to every window caption.
  QCoreApplication::setApplicationName(ToQString(title));
}

std::unique_ptr<ui::Form> QtApplication::CreateForm(const ui::FormProperties& properties) {
  auto form = std::make_unique<QtForm>(properties);
  mainWindow_ = form->Window();
  return form;
}

void QtApplication::ShowCentred(QtForm& form) {
  QWidget* window = form.Window();
  CentreOnPrimaryScreen(*window);
  // Given before the window is shown, the focus arrives when it is activated.
  if (!form.TabChain().empty()) form.TabChain().front()->setFocus(Qt::OtherFocusReason);
  window->show();
  CentreOnPrimaryScreen(*window);  // again, now with the frame that showing gave it
  window->activateWindow();
}

int QtApplication::Run(ui::Form& mainForm) {
  auto& form = dynamic_cast<QtForm&>(mainForm);
  static_cast<FormWindow*>(form.Window())->endsLoop = true;
  mainWindow_ = form.Window();
  ShowCentred(form);
  const int code = QApplication::exec();
  static_cast<FormWindow*>(form.Window())->endsLoop = false;
  return code;
}

QWidget* QtApplication::BoxOwner() const {
  QWidget* owner = mainWindow_.data();
  return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

void QtApplication::ShowMessageBox(const std::string& caption, const std::string& text) {
  QDialog box(BoxOwner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setWindowTitle(ToQString(caption));
  box.setWindowModality(Qt::ApplicationModal);
  if (mainWindow_) box.setFont(mainWindow_->font());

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
  // Wide enough, too, for the caption to be read in a title bar.
  const QFontMetrics captionMetrics(QApplication::font());
  const int forCaption = captionMetrics.horizontalAdvance(ToQString(caption)) + Scaled(64);
  const int width = std::min(std::max(widest + 1, forCaption), limit);
  const QRect needed = metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2),
                                            Qt::TextWordWrap | Qt::AlignLeft, shown);
  label->setFixedSize(std::max(width, needed.width()), std::max(needed.height(), metrics.height()));

  auto* ok = new QPushButton(QStringLiteral("OK"), &box);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  ok->setMinimumWidth(Scaled(75));
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

  auto* column = new QVBoxLayout(&box);
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->setContentsMargins(Scaled(16), Scaled(16), Scaled(16), Scaled(12));
  column->setSpacing(Scaled(16));
  column->addWidget(label);
  column->addWidget(ok, 0, Qt::AlignHCenter);
  ok->setFocus(Qt::OtherFocusReason);
  AnnounceBox(box, shown);

  ShowModalCentred(box);
}

void QtApplication::ShowErrorBox(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, ToQString(caption), BoxText(text), QMessageBox::Ok,
                  BoxOwner());
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  ShowModalCentred(box);
}

bool QtApplication::AwaitBackground(std::function<void()> work) {
  // The thread tells the event loop through an event posted to the
  // application object, which lives as long as the program; the loop itself
  // is reached only on this thread, and only while it exists.
  struct Shared {
    std::atomic<bool> done{false};
    QEventLoop* loop = nullptr;
  };
  auto shared = std::make_shared<Shared>();
  QEventLoop loop;
  shared->loop = &loop;
  std::thread([shared, work = std::move(work)] {
    work();
    shared->done = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared] {
          if (shared->loop != nullptr) shared->loop->quit();
        },
        Qt::QueuedConnection);
  }).detach();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Ends when the work is done, and when closing the main window ends every
  // event loop of the program.
  if (!shared->done) loop.exec();
  shared->loop = nullptr;
  QApplication::restoreOverrideCursor();
  // Whatever reports the end comes after the build's own windows: the main
  // window is brought back to the front for it.
  if (shared->done && mainWindow_ && mainWindow_->isVisible()) {
    mainWindow_->raise();
    mainWindow_->activateWindow();
  }
  return shared->done;
}

}  // namespace qtui

namespace ui {

std::unique_ptr<Application> CreateApplication() { return std::make_unique<qtui::QtApplication>(); }

void ReportStartFailure(const std::string& /*caption*/, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", qtui::kProgramName, text.c_str());
}

}  // namespace ui
