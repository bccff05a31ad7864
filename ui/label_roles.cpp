#include "ui/label_roles.h"

#include <algorithm>

namespace ui {

const ControlProperties* FieldNamedBy(const FormProperties& form, const ControlProperties& label) {
  const ControlProperties* nearest = nullptr;
  for (const auto& stop : form.controls) {
    if (stop.tabOrder < 0 || stop.bounds.left != label.bounds.left ||
        stop.bounds.top <= label.bounds.top)
      continue;
    if (nearest == nullptr || stop.bounds.top < nearest->bounds.top) nearest = &stop;
  }
  return nearest;
}

std::vector<FieldLabels> LabelledFields(const FormProperties& form) {
  std::vector<FieldLabels> result;
  for (const auto& label : form.controls) {
    if (label.kind != ControlKind::Label) continue;
    const ControlProperties* field = FieldNamedBy(form, label);
    if (field == nullptr) continue;
    FieldLabels entry{field, &label, {}};
    for (const auto& other : form.controls) {
      if (other.kind == ControlKind::Label && other.bounds.top == label.bounds.top &&
          other.bounds.left > label.bounds.left && FieldNamedBy(form, other) == nullptr)
        entry.descriptions.push_back(&other);
    }
    std::sort(entry.descriptions.begin(), entry.descriptions.end(),
              [](auto* a, auto* b) { return a->bounds.left < b->bounds.left; });
    result.push_back(std::move(entry));
  }
  return result;
}

}  // namespace ui
