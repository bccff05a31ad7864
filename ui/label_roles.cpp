// Which label names and which labels describe each field of a stored form.
#include "ui/label_roles.h"

namespace ui {

namespace {

const ControlProperties* Named(const FormProperties& form, const std::string& name) {
  if (name.empty()) return nullptr;
  for (const auto& control : form.controls) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

}  // namespace

const ControlProperties* FieldNamedBy(const FormProperties& form, const ControlProperties& label) {
  return label.kind == ControlKind::Label ? Named(form, label.labelFor) : nullptr;
}

std::vector<FieldLabels> LabelledFields(const FormProperties& form) {
  std::vector<FieldLabels> result;
  for (const auto& label : form.controls) {
    const ControlProperties* field = FieldNamedBy(form, label);
    if (field == nullptr) continue;
    FieldLabels entry{field, &label, {}};
    // Descriptions in the form's order.
    for (const auto& other : form.controls) {
      if (other.kind == ControlKind::Label && other.describes == field->name)
        entry.descriptions.push_back(&other);
    }
    result.push_back(std::move(entry));
  }
  return result;
}

}  // namespace ui
