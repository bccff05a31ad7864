// The controls of the Qt back end: label, edit field, push button and radio
// group, each wrapping one Qt widget named after the control.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/command_guard.h"
#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

namespace {

// Enables or disables the widget and draws it at once: a long call that
// follows must not hold back the feedback that a press was taken.
void SetEnabledAndDraw(QWidget* widget, bool enabled) {
  widget->setEnabled(enabled);
  if (widget->isVisible()) widget->repaint();
}

}  // namespace

namespace {

// A push button that answers Enter while it has the
// focus; Space is handled by Qt already. It is never a default button.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// An edit field that types nothing for Alt with a letter or a digit, as a
// Windows edit control does: such a key is an access key, and when nothing
// answers it the serial must stay as it was. Access keys of other controls
// are taken before the field sees the key; AltGr (Ctrl+Alt on Windows
// keyboards) still types its characters.
class LineEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && text.size() == 1 &&
        text.front().isLetterOrNumber()) {
      event->ignore();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// A radio item that takes a click anywhere on its area,
// not only on its circle and text, and whose arrow keys go round the group:
// from the last item to the first and back, each move a click.
class RadioItem final : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

  void keyPressEvent(QKeyEvent* event) override {
    int step = 0;
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right) step = 1;
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left) step = -1;
    QButtonGroup* items = group();
    if (step == 0 || items == nullptr ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      QRadioButton::keyPressEvent(event);
      return;
    }
    event->accept();
    const int count = static_cast<int>(items->buttons().size());
    for (int i = 1, at = items->id(this); i < count; ++i) {
      QAbstractButton* next = items->button(((at + step * i) % count + count) % count);
      if (next == nullptr || !next->isEnabled()) continue;
      next->setFocus(Qt::OtherFocusReason);
      if (!next->isChecked()) next->click();
      return;
    }
  }
};

}  // namespace

QtLabel::QtLabel(const ui::ControlProperties& p, QWidget* parent)
    : name_(p.name),
      autoSize_(p.autoSize),
      height_(Scaled(p.bounds.height)),
      label_(new QLabel(parent)) {
  label_->setObjectName(ToQString(p.name));
  label_->setTextFormat(Qt::PlainText);
  label_->setFocusPolicy(Qt::NoFocus);
  label_->setText(ToQString(p.text));
  label_->setGeometry(ScaledRect(p.bounds));
  FitToText();
}

bool QtLabel::Enabled() const { return label_->isEnabled(); }
void QtLabel::SetEnabled(bool enabled) { SetEnabledAndDraw(label_, enabled); }

std::string QtLabel::Caption() const { return FromQString(label_->text()); }

void QtLabel::SetCaption(const std::string& caption) {
  label_->setText(ToQString(caption));
  FitToText();
  if (described_) described_->setAccessibleDescription(label_->text());
}

void QtLabel::Describe(QWidget* field) {
  described_ = field;
  field->setAccessibleDescription(label_->text());
}

void QtLabel::SetFontColor(ui::Color color) {
  color_ = color;
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  label_->setPalette(palette);
}

void QtLabel::FitToText() {
  if (!autoSize_) return;
  const QSize hint = label_->sizeHint();
  label_->resize(hint.width(), std::max(height_, hint.height()));
}

QtEdit::QtEdit(const ui::ControlProperties& p, QWidget* parent, ui::Application& application)
    : name_(p.name),
      application_(application),
      reported_(ToQString(p.text)),
      edit_(new LineEdit(parent)) {
  edit_->setObjectName(ToQString(p.name));
  edit_->setGeometry(ScaledRect(p.bounds));
  edit_->setFocusPolicy(Qt::StrongFocus);
  // The stored text arrives before anything listens: building raises nothing.
  edit_->setText(reported_);
  // Qt selects the whole text when the field is entered with Tab or
  // Shift+Tab, and places the caret where a mouse click falls.
  QObject::connect(edit_, &QLineEdit::textChanged, edit_,
                   [this](const QString& text) { TextChanged(text); });
}

bool QtEdit::Enabled() const { return edit_->isEnabled(); }
void QtEdit::SetEnabled(bool enabled) { SetEnabledAndDraw(edit_, enabled); }

std::string QtEdit::Text() const { return FromQString(edit_->text()); }

bool QtEdit::ReadOnly() const { return edit_->isReadOnly(); }
void QtEdit::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }

void QtEdit::SetText(const std::string& text) {
  const QString q = ToQString(text);
  if (q == edit_->text()) return;
  edit_->setText(q);
}

void QtEdit::TextChanged(const QString& text) {
  if (text == reported_) return;
  reported_ = text;
  ui::RunGuarded(application_, OnChange);
}

QtButton::QtButton(const ui::ControlProperties& p, QWidget* parent, ui::Application& application)
    : name_(p.name), application_(application), button_(new PushButton(ToQString(p.text), parent)) {
  button_->setObjectName(ToQString(p.name));
  button_->setGeometry(ScaledRect(p.bounds));
  button_->setFocusPolicy(Qt::StrongFocus);
  button_->setAutoDefault(false);
  button_->setDefault(false);
  QObject::connect(button_, &QPushButton::clicked, button_,
                   [this] { ui::RunGuarded(application_, OnClick); });
}

// Qt moves the focus on to the next widget when the focused one is disabled.
bool QtButton::Enabled() const { return button_->isEnabled(); }
void QtButton::SetEnabled(bool enabled) { SetEnabledAndDraw(button_, enabled); }

QtRadioGroup::QtRadioGroup(const ui::ControlProperties& p, QWidget* parent,
                           ui::Application& application)
    : name_(p.name),
      application_(application),
      index_(-1),
      box_(new QGroupBox(ToQString(p.text), parent)),
      group_(new QButtonGroup(box_)) {
  box_->setObjectName(ToQString(p.name));
  box_->setGeometry(ScaledRect(p.bounds));
  box_->setFocusPolicy(Qt::NoFocus);
  group_->setExclusive(true);
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(Scaled(8), Scaled(2), Scaled(4), Scaled(2));
  column->setSpacing(0);
  for (std::size_t i = 0; i < p.items.size(); ++i) {
    auto* item = new RadioItem(ToQString(p.items[i]), box_);
    item->setObjectName(ToQString(p.name + "_" + std::to_string(i)));
    item->setFocusPolicy(Qt::StrongFocus);
    group_->addButton(item, static_cast<int>(i));
    column->addWidget(item, 1);
  }
  SetItemIndex(p.itemIndex);
  // idClicked comes from the mouse and from the arrow keys, never from
  // setChecked, so the stored selection raises nothing.
  QObject::connect(group_, &QButtonGroup::idClicked, box_, [this](int index) { Picked(index); });
}

bool QtRadioGroup::Enabled() const { return box_->isEnabled(); }
void QtRadioGroup::SetEnabled(bool enabled) { SetEnabledAndDraw(box_, enabled); }

void QtRadioGroup::SetItemIndex(int index) {
  QAbstractButton* item = group_->button(index);
  if (item == nullptr) {
    // An exclusive group keeps one button checked; lift that for a moment.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons()) button->setChecked(false);
    group_->setExclusive(true);
    index_ = -1;
    UpdateTabStop();
    return;
  }
  item->setChecked(true);
  index_ = index;
  UpdateTabStop();
}

void QtRadioGroup::UpdateTabStop() {
  // As in a Windows dialog, Tab reaches the group at its selected item only
  // (at the first one while none is selected); the arrow keys move inside.
  QAbstractButton* stop = group_->checkedButton();
  if (stop == nullptr) stop = group_->button(0);
  for (QAbstractButton* button : group_->buttons()) {
    button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

std::vector<QWidget*> QtRadioGroup::Items() const {
  std::vector<QWidget*> items;
  for (int i = 0; QAbstractButton* button = group_->button(i); ++i) items.push_back(button);
  return items;
}

void QtRadioGroup::Picked(int index) {
  if (index == index_) return;
  UpdateTabStop();
  index_ = index;
  ui::RunGuarded(application_, OnClick);
}

}  // namespace ui::qt
