// What a screen reader learns about the program's windows on Qt: each field's
// name and description from the labels of the form, and the boxes' texts.
#pragma once

#include <QString>

#include "ui/ui.h"

class QDialog;

namespace ui::qt {

class QtForm;

// Makes each field's naming label its buddy (Qt reads it as the field's
// accessible name) and lets the describing labels keep its accessible
// description current.
void LinkFieldLabels(const ui::FormProperties& properties, QtForm& form);

// Gives a box its text as accessible description and announces it as an
// alert when it is shown.
void AnnounceBox(QDialog& box, const QString& text);

}  // namespace ui::qt
