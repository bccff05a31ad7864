// What a screen reader learns about the program's windows on Qt: each field's
// name and description from the labels of the form, and the boxes' texts.
#pragma once

#include <QString>

#include "ui/ui.h"

class QDialog;
class QObject;
class QWidget;

namespace ui::qt {

class QtForm;

// Makes each field's naming label its buddy (Qt reads it as the field's
// accessible name) and lets the describing labels keep its accessible
// description current.
void LinkFieldLabels(const ui::FormProperties& properties, QtForm& form);

// Lets the boxes' parts take the roles they have in a native box, by their
// object names: "MessageText" static text, "ErrorBox" and "WarningBox"
// alerts, "WaylandTitleBar" a title bar. Call before the first such part is
// made.
void PrepareBoxAccessibility();

// Makes the object's accessible interface anew, so that it takes the role
// its name gives it (see PrepareBoxAccessibility).
void RenewAccessibleRole(QObject& object);

// Shows a screen reader a box's text as the name of its text view, read
// once as the box's content, and announces the box when it is shown.
void AnnounceBox(QDialog& box, QWidget& text, const QString& shown);

}  // namespace ui::qt
