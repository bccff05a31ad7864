// The contract's driver for the Qt back end: input as the window system
// delivers it, read back from the widgets.
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/ui/conformance.h"
#include "tests/ui_qt/box_watcher.h"
#include "tests/ui_qt/qt_test_application.h"
#include "ui/qt/qt_ui.h"

namespace uiconformance {
namespace {

using ui::qt::QtForm;

class QtDriver final : public Driver {
 public:
  ui::Application& Application() override { return *application_; }
  void Show(ui::Form& form) override {
    Qt(form).ShowCentred();
    (void)QTest::qWaitForWindowActive(Qt(form).Window());
  }
  void Click(ui::Form& form, std::string_view button) override { ClickAsTheSystem(form, button); }
  void Pick(ui::Form& form, std::string_view group, int item) override {
    ClickAsTheSystem(form, std::string(group) + "_" + std::to_string(item));
  }
  void Type(ui::Form& form, std::string_view edit, std::string_view text) override {
    auto* field = Widget<QLineEdit>(form, edit);
    field->setFocus(Qt::OtherFocusReason);
    field->end(false);
    // Each character as a key event of its own with the character's text,
    // as a keyboard layout that has it would send it.
    for (QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
      QApplication::sendEvent(field, &release);
    }
  }
  void ClickInto(ui::Form& form, std::string_view edit) override {
    auto* field = Widget<QLineEdit>(form, edit);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(4, field->height() / 2));
  }
  void Backspace(ui::Form& form, std::string_view edit) override {
    auto* field = Widget<QLineEdit>(form, edit);
    field->setFocus(Qt::OtherFocusReason);
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
  }
  void Retype(ui::Form& form, std::string_view edit, std::string_view text) override {
    auto* field = Widget<QLineEdit>(form, edit);
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    Type(form, edit, text);
  }
  void CloseBox(ui::Form& form) override { Qt(form).Window()->close(); }
  void Press(ui::Form& form, Key key) override {
    TakeTheKeyboard(Qt(form).Window());
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Qt(form).Window();
    switch (key) {
      case Key::Enter:
        QTest::keyClick(target, Qt::Key_Return);
        break;
      case Key::Space:
        QTest::keyClick(target, Qt::Key_Space);
        break;
      case Key::Tab:
        QTest::keyClick(target, Qt::Key_Tab);
        break;
      case Key::ShiftTab:
        QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
      case Key::Up:
        QTest::keyClick(target, Qt::Key_Up);
        break;
      case Key::Down:
        QTest::keyClick(target, Qt::Key_Down);
        break;
    }
  }
  std::string Focus(ui::Form& form) override {
    // An inactive window's focus widget is where the keyboard goes once it
    // is active again.
    QWidget* window = Qt(form).Window();
    QWidget* focus = window->isActiveWindow() ? QApplication::focusWidget() : window->focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : "";
  }
  std::string SelectedText(ui::Form& form, std::string_view edit) override {
    return Widget<QLineEdit>(form, edit)->selectedText().toStdString();
  }
  std::string Shown(ui::Form& form, std::string_view control) override {
    if (control.empty()) return Qt(form).Window()->windowTitle().toStdString();
    QWidget* widget = Widget<QWidget>(form, control);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text().toStdString();
    throw std::logic_error("no text to read in " + std::string(control));
  }
  ui::Color TextColour(ui::Form& form, std::string_view label) override {
    const QColor colour = Widget<QLabel>(form, label)->palette().color(QPalette::WindowText);
    return {static_cast<unsigned char>(colour.red()), static_cast<unsigned char>(colour.green()),
            static_cast<unsigned char>(colour.blue())};
  }
  int Checked(ui::Form& form, std::string_view group) override {
    int checked = -1, count = 0;
    for (int i = 0;; ++i) {
      auto* item = Qt(form).Window()->findChild<QRadioButton*>(
          QString::fromStdString(std::string(group) + "_" + std::to_string(i)));
      if (item == nullptr) break;
      if (item->isChecked()) {
        checked = i;
        ++count;
      }
    }
    return count > 1 ? -2 : checked;
  }
  bool Enabled(ui::Form& form, std::string_view control) override {
    if (control.empty()) return Qt(form).Window()->isEnabled();
    return Widget<QWidget>(form, control)->isEnabled();
  }
  bool ReadOnly(ui::Form& form, std::string_view edit) override {
    return Widget<QLineEdit>(form, edit)->isReadOnly();
  }
  bool Open(ui::Form& form) override { return Qt(form).Window()->isVisible(); }
  // Without a window manager (offscreen) nothing hands the activation back
  // once a box has closed: the window counts as active while no other
  // window of the program holds the keyboard.
  bool Active(ui::Form& form) override {
    QWidget* active = QApplication::activeWindow();
    return active == Qt(form).Window() ||
           (active == nullptr && QApplication::activeModalWidget() == nullptr);
  }
  bool BoxOpen() override { return QApplication::activeModalWidget() != nullptr; }
  Rect Frame(ui::Form& form) override { return Of(Qt(form).Window()->frameGeometry()); }
  Rect WorkArea() override { return Of(QGuiApplication::primaryScreen()->availableGeometry()); }
  Rect Screen() override { return Of(QGuiApplication::primaryScreen()->geometry()); }
  Rect Place(ui::Form& form, std::string_view control) override {
    QWidget* widget = Widget<QWidget>(form, control);
    return Of(QRect(widget->mapTo(Qt(form).Window(), QPoint(0, 0)), widget->size()));
  }
  int Dpi() override {
    return static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY() + 0.5);
  }
  int TextWidth(ui::Form& form, std::string_view control, std::string_view text) override {
    return QFontMetrics(Widget<QWidget>(form, control)->font())
        .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  std::string AccessibleName(ui::Form& form, std::string_view control) override {
    return Accessible(form, control, QAccessible::Name);
  }
  std::string AccessibleDescription(ui::Form& form, std::string_view control) override {
    return Accessible(form, control, QAccessible::Description);
  }
  void Later(std::function<void()> soon) override { QTimer::singleShot(50, std::move(soon)); }
  std::vector<Box> Answering(const std::function<void()>& action, Reply reply,
                             const std::function<void(const Box&)>& whileOpen) override {
    std::vector<Box> seen;
    const qttest::BoxWatcher watcher(
        [&seen, &whileOpen](QWidget& box) {
          const QString name = box.objectName();
          Box b{name == QStringLiteral("ErrorBox")      ? Box::Error
                : name == QStringLiteral("WarningBox")  ? Box::Warning
                : name == QStringLiteral("QuestionBox") ? Box::Question
                                                        : Box::Message,
                box.windowTitle().toStdString(),
                {},
                {}};
          if (auto* message = qobject_cast<QMessageBox*>(&box)) {
            b.text = message->text().toStdString();
          } else if (QTextEdit* view = qttest::BoxTextView(box)) {
            b.text = view->toPlainText().toStdString();
          }
          for (QPushButton* button : box.findChildren<QPushButton*>()) {
            if (button->isVisible()) b.buttons.push_back(button->text().remove('&').toStdString());
          }
          b.ofTheApplication = box.parentWidget() != nullptr && box.isWindow();
          b.othersDisabled = QApplication::activeModalWidget() == &box;
          if (QTextEdit* view = qttest::BoxTextView(box)) {
            b.textWidth = view->viewport()->width();
            b.textLines = qttest::ShownLines(*view);
          }
          seen.push_back(b);
          if (whileOpen) whileOpen(b);
        },
        [reply](QWidget& box) {
          if (reply == Reply::Yes) {
            if (auto* yes = box.findChild<QPushButton*>(QStringLiteral("Ja"))) {
              QTest::mouseClick(yes, Qt::LeftButton);
              return;
            }
          }
          // Each key goes where the focus is at that moment; a box without
          // "Ja" takes Enter for it.
          const auto keys =
              reply == Reply::Yes ? std::vector<BoxKey>{BoxKey::Enter} : KeysOf(reply);
          for (const BoxKey key : keys) {
            QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
            switch (key) {
              case BoxKey::Tab:
                QTest::keyClick(target, Qt::Key_Tab);
                break;
              case BoxKey::ShiftTab:
                QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
                break;
              case BoxKey::Enter:
                QTest::keyClick(target, Qt::Key_Return);
                return;
              case BoxKey::Escape:
                QTest::keyClick(target, Qt::Key_Escape);
                return;
            }
          }
        });
    action();
    return seen;
  }

 private:
  static QtForm& Qt(ui::Form& form) { return dynamic_cast<QtForm&>(form); }
  // Keys go to the active window. Run may not have made it so yet, and
  // without a window manager no window is active once a box has closed: the
  // window is activated then, as the user's click on it would.
  static void TakeTheKeyboard(QWidget* window) {
    if (window->isActiveWindow() || QApplication::activeModalWidget() != nullptr) return;
    if (QApplication::activeWindow() == nullptr && window->isVisible()) window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 1000);
  }
  static Rect Of(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }
  static std::string Accessible(ui::Form& form, std::string_view control, QAccessible::Text kind) {
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(Widget<QWidget>(form, control));
    return accessible != nullptr ? accessible->text(kind).toStdString() : "<none>";
  }
  template <typename T>
  static T* Widget(ui::Form& form, std::string_view name) {
    auto* widget = Qt(form).Window()->findChild<T*>(
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (widget == nullptr) throw std::logic_error("no widget " + std::string(name));
    return widget;
  }
  // A click delivered through the window, so that what the system would
  // not deliver (to a disabled widget, under a modal box) is not delivered.
  static void ClickAsTheSystem(ui::Form& form, std::string_view name) {
    QWidget* widget = Widget<QWidget>(form, name);
    QWidget* window = Qt(form).Window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
  }

  std::unique_ptr<ui::qt::QtApplication> application_ = std::make_unique<ui::qt::QtApplication>();
};

}  // namespace

std::unique_ptr<Driver> MakeDriver() { return std::make_unique<QtDriver>(); }

}  // namespace uiconformance
