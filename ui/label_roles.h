// Which label of a stored form names which field, and which labels describe
// it, as the form declares them (ControlProperties::labelFor and describes).
// Back ends give this to screen readers.
#pragma once

#include <vector>

#include "ui/ui.h"

namespace ui {

// The tab stop `label` names, or nullptr.
const ControlProperties* FieldNamedBy(const FormProperties& form, const ControlProperties& label);

struct FieldLabels {
  const ControlProperties* field;
  const ControlProperties* name;
  std::vector<const ControlProperties*> descriptions;  // left to right
};

// Every field that a label names, in the form's order.
std::vector<FieldLabels> LabelledFields(const FormProperties& form);

}  // namespace ui
