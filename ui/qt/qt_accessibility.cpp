// What a screen reader learns of the program's windows on Qt: each field's
// name and description from the form's labels, and the boxes' texts.
#include "ui/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "ui/label_roles.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

namespace {

// Sends the alert event once the box is on the screen, as QMessageBox does
// for itself; a screen reader then reads the box's name and description.
class AlertOnShow final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      QAccessibleEvent alert(watched, QAccessible::Alert);
      QAccessible::updateAccessibility(&alert);
    }
    return false;
  }
};

}  // namespace

void LinkFieldLabels(const ui::FormProperties& properties, QtForm& form) {
  for (const ui::FieldLabels& labels : ui::LabelledFields(properties)) {
    if (labels.field->kind != ui::ControlKind::Edit) continue;
    QLineEdit* field = form.Get<QtEdit>(labels.field->name).Widget();
    form.Get<QtLabel>(labels.name->name).Widget()->setBuddy(field);
    for (const ui::ControlProperties* description : labels.descriptions)
      form.Get<QtLabel>(description->name).Describe(field);
  }
}

namespace {

// A box's text for assistive technology: static text named by the text,
// with none of the text view's own parts (its viewport and scroll bars,
// which would be unnamed fillers to a screen reader).
class BoxText final : public QAccessibleWidget {
 public:
  explicit BoxText(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// The roles the boxes' parts have for assistive technology, known by the
// names the boxes give them first thing: a box's text view (a read-only
// text field to Qt) is static text, read as the box's content; an error's
// or a warning's box is an alert; the Wayland title bar is a title bar.
QAccessibleInterface* BoxParts(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QString name = widget->objectName();
  if (className == QLatin1String("QTextEdit") && name == QLatin1String("MessageText")) {
    return new BoxText(widget);
  }
  if (className == QLatin1String("QDialog") &&
      (name == QLatin1String("ErrorBox") || name == QLatin1String("WarningBox"))) {
    return new QAccessibleWidget(widget, QAccessible::AlertMessage);
  }
  // The title bar the program draws under Wayland, named by the caption.
  if (name == QLatin1String("WaylandTitleBar") && className == QLatin1String("QWidget")) {
    return new QAccessibleWidget(widget, QAccessible::TitleBar);
  }
  return nullptr;
}

}  // namespace

void PrepareBoxAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&BoxParts);
    return true;
  }();
  (void)installed;
}

void RenewAccessibleRole(QObject& object) {
  // Qt may have made the object's interface when the object was made, before
  // it had its name, and keeps it: made again, it gets its role by the name.
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&object))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void AnnounceBox(QDialog& box, QWidget& text, const QString& shown) {
  RenewAccessibleRole(box);
  RenewAccessibleRole(text);
  text.setAccessibleName(shown);
  box.installEventFilter(new AlertOnShow(&box));
}

}  // namespace ui::qt
