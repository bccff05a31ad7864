// The stored properties of Form1. Layout changes go here and nowhere else.
// The tab orders 0 and 3 belong to the hidden memos, which have no control
// here (TForm1 keeps their text): the gaps are theirs, and the order of the
// remaining stops is what counts.
#include <string>
#include <vector>

#include "app/mainform/mainform.h"
#include "firmware/package.h"

namespace mainform {

namespace {

// The type choice's items, in the order of the serial types.
std::vector<std::string> TypeItems() {
  std::vector<std::string> items;
  for (const firmware::SerialTypeName& type : firmware::SerialTypes())
    items.emplace_back(type.caption);
  return items;
}

}  // namespace

const ui::FormProperties& Form1Properties() {
  using ui::ControlKind;
  static const ui::FormProperties properties{
      .name = "Form1",
      .caption = "Firmwaretool",
      .clientWidth = 337,
      .clientHeight = 121,
      .font = {.name = "MS Sans Serif", .pointSize = 8, .heightPixels = 11},
      .controls =
          {
              {.name = "Label1",
               .kind = ControlKind::Label,
               .bounds = {8, 8, 70, 13},
               .text = "Seriennummer:",
               .tabOrder = -1,
               .autoSize = true,
               .labelFor = "Edit1"},
              {.name = "Label2",
               .kind = ControlKind::Label,
               .bounds = {88, 8, 21, 13},
               .text = std::string(firmware::RightLengthStatus()),
               .tabOrder = -1,
               .autoSize = true,
               .describes = "Edit1"},
              {.name = "Edit1",
               .kind = ControlKind::Edit,
               .bounds = {8, 24, 153, 21},
               .text = "0000000000000042",
               .tabOrder = 2},
              {.name = "RadioGroup1",
               .kind = ControlKind::RadioGroup,
               .bounds = {168, 24, 161, 89},
               .text = " Typ der Seriennummer ",
               .tabOrder = 5,
               .items = TypeItems(),
               .itemIndex = 1},
              {.name = "Button2",
               .kind = ControlKind::Button,
               .bounds = {8, 56, 153, 25},
               .text = "Zufällige SN generieren...",
               .tabOrder = 4},
              {.name = "Button1",
               .kind = ControlKind::Button,
               .bounds = {8, 88, 153, 25},
               .text = "Firmware erstellen...",
               .tabOrder = 1},
          },
  };
  return properties;
}

}  // namespace mainform
