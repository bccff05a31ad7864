// What a screen reader learns of the program's windows on Qt: each field's
// name and description from the form's labels, and the boxes' texts.
#include "ui/qt/qt_accessibility.h"

#include <QAccessible>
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

void AnnounceBox(QDialog& box, const QString& text) {
  box.setAccessibleDescription(text);
  box.installEventFilter(new AlertOnShow(&box));
}

}  // namespace ui::qt
