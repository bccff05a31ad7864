// The main window of the Qt back end, built from its stored declaration.
#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <xcb/xcb.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

// Watches the X11 connection for the destruction of the window by another
// client: Qt would go on as if it were there, the build and the program
// with it. Taken as a close, once the event has been handled.
class FormWindow::DestroyWatch final : public QAbstractNativeEventFilter {
 public:
  explicit DestroyWatch(FormWindow& window) : window_(window) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (!window_.testAttribute(Qt::WA_WState_Created) ||
        destroyed->window != static_cast<xcb_window_t>(window_.winId())) {
      return false;
    }
    QTimer::singleShot(0, &window_, [window = &window_] { window->close(); });
    return false;
  }

 private:
  FormWindow& window_;
};

FormWindow::FormWindow() : QWidget(nullptr, Qt::Window) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    destroyWatch_ = std::make_unique<DestroyWatch>(*this);
    QCoreApplication::instance()->installNativeEventFilter(destroyWatch_.get());
  }
}

FormWindow::~FormWindow() {
  if (destroyWatch_) QCoreApplication::instance()->removeNativeEventFilter(destroyWatch_.get());
}

void FormWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!event->isAccepted()) return;
  if (onClosed) onClosed();
  if (endsLoop) QCoreApplication::exit(0);
}

void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  static constexpr Qt::WindowStates kResized = Qt::WindowFullScreen | Qt::WindowMaximized;
  // The window has a fixed size: a full-screen or maximize command of the
  // window manager is taken back once the state has settled (under Wayland
  // FrameForWayland's keeper does it, once the window has answered the
  // compositor).
  if ((windowState() & kResized) && !OnWayland()) {
    QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~kResized); });
  }
}

QtForm::QtForm(const ui::FormProperties& p, ui::Application& application)
    : window_(std::make_unique<FormWindow>()) {
  QWidget& window = *window_;
  window.setObjectName(ToQString(p.name));
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  window.setWindowTitle(ToQString(p.caption));
  window.setFont(FormFont(p.font));
  window.setFixedSize(Scaled(p.clientWidth), Scaled(p.clientHeight));

  std::map<std::string, std::vector<QWidget*>> focusWidgets;
  for (const auto& control : p.controls) {
    std::unique_ptr<ui::Control> made;
    std::vector<QWidget*> focusable;
    switch (control.kind) {
      case ui::ControlKind::Label:
        made = std::make_unique<QtLabel>(control, &window);
        break;
      case ui::ControlKind::Edit: {
        auto edit = std::make_unique<QtEdit>(control, &window, application);
        focusable.push_back(edit->Widget());
        made = std::move(edit);
        break;
      }
      case ui::ControlKind::Button: {
        auto button = std::make_unique<QtButton>(control, &window, application);
        focusable.push_back(button->Widget());
        made = std::move(button);
        break;
      }
      case ui::ControlKind::RadioGroup: {
        auto group = std::make_unique<QtRadioGroup>(control, &window, application);
        focusable = group->Items();
        made = std::move(group);
        break;
      }
    }
    if (control.tabOrder < 0) {
      for (QWidget* widget : focusable) widget->setFocusPolicy(Qt::NoFocus);
    }
    focusWidgets.emplace(control.name, std::move(focusable));
    controls_.emplace(control.name, std::move(made));
  }

  for (const ui::ControlProperties* stop : ui::TabStops(p)) {
    const auto& widgets = focusWidgets[stop->name];
    tabChain_.insert(tabChain_.end(), widgets.begin(), widgets.end());
  }
  for (std::size_t i = 1; i < tabChain_.size(); ++i)
    QWidget::setTabOrder(tabChain_[i - 1], tabChain_[i]);
  LinkFieldLabels(p, *this);
  FrameForWayland(window);
}

QtForm::~QtForm() = default;

ui::Control& QtForm::Find(std::string_view name) {
  const auto found = controls_.find(name);
  if (found == controls_.end()) throw std::logic_error("no control " + std::string(name));
  return *found->second;
}

void QtForm::Close() { window_->close(); }

namespace {

// The widgets of a control that take the focus, the selected item first for
// a radio group.
std::vector<QWidget*> FocusWidgets(ui::Control& control) {
  if (auto* edit = dynamic_cast<QtEdit*>(&control)) return {edit->Widget()};
  if (auto* button = dynamic_cast<QtButton*>(&control)) return {button->Widget()};
  if (auto* group = dynamic_cast<QtRadioGroup*>(&control)) {
    std::vector<QWidget*> items = group->Items();
    const int index = group->ItemIndex();
    if (index > 0 && index < static_cast<int>(items.size()))
      std::swap(items[0], items[static_cast<std::size_t>(index)]);
    return items;
  }
  return {};
}

}  // namespace

ui::Control* QtForm::FocusedControl() {
  QWidget* focused = window_->focusWidget();
  if (focused == nullptr) return nullptr;
  for (auto& [name, control] : controls_) {
    for (QWidget* widget : FocusWidgets(*control))
      if (widget == focused) return control.get();
  }
  return nullptr;
}

void QtForm::Focus(ui::Control& control) {
  const auto widgets = FocusWidgets(control);
  if (!widgets.empty() && widgets.front()->isEnabled())
    widgets.front()->setFocus(Qt::OtherFocusReason);
}

void QtForm::ShowCentred() {
  QWidget* window = window_.get();
  // Given before the window is shown, the focus arrives when it is activated;
  // its mark shows from the start, as after a Tab, since Enter runs it.
  if (!tabChain_.empty()) tabChain_.front()->setFocus(Qt::OtherFocusReason);
  ShowCentredInFront(*window);
  window->setAttribute(Qt::WA_KeyboardFocusChange);
}

}  // namespace ui::qt
