// The widget layer on Qt 6 Widgets: each control of ui.h wraps one Qt widget
// that carries the control's name as its objectName, so tests and tools can
// find it in the window.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

class QApplication;
class QButtonGroup;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui::qt {

// UTF-8 inside the program, QString at Qt's edge.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

// The font of the program's window: the nearest sans-serif face to the
// stored name, at the stored point size.
QFont FormFont(const ui::FontProperties& font);

// Pixels of a 96-dpi layout for the primary screen's logical resolution.
int Scaled(int pixels96);

class QtLabel final : public ui::Label {
 public:
  QtLabel(const ui::ControlProperties& properties, QWidget* parent);
  const std::string& Name() const override { return name_; }
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  ui::Color FontColor() const override { return color_; }
  void SetFontColor(ui::Color color) override;
  QLabel* Widget() const { return label_; }
  // Gives an auto-sized label the width of its text, keeping the left edge.
  void FitToText();
  // Makes the caption, now and whenever it changes, the accessible
  // description of `field` (see qt_accessibility.h).
  void Describe(QWidget* field);

 private:
  std::string name_;
  bool autoSize_;
  int height_;
  QLabel* label_;
  ui::Color color_{0, 0, 0};
  QPointer<QWidget> described_;
};

class QtEdit final : public ui::Edit {
 public:
  QtEdit(const ui::ControlProperties& properties, QWidget* parent, ui::Application& application);
  const std::string& Name() const override { return name_; }
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  std::string Text() const override;
  void SetText(const std::string& text) override;
  bool ReadOnly() const override;
  void SetReadOnly(bool readOnly) override;
  QLineEdit* Widget() const { return edit_; }

 private:
  void TextChanged(const QString& text);
  std::string name_;
  ui::Application& application_;  // shows what OnChange raises
  QString reported_;              // the text OnChange last reported
  QLineEdit* edit_;
};

class QtButton final : public ui::Button {
 public:
  QtButton(const ui::ControlProperties& properties, QWidget* parent, ui::Application& application);
  const std::string& Name() const override { return name_; }
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  QPushButton* Widget() const { return button_; }

 private:
  std::string name_;
  ui::Application& application_;  // shows what OnClick raises
  QPushButton* button_;
};

class QtRadioGroup final : public ui::RadioGroup {
 public:
  QtRadioGroup(const ui::ControlProperties& properties, QWidget* parent,
               ui::Application& application);
  const std::string& Name() const override { return name_; }
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int index) override;
  QGroupBox* Widget() const { return box_; }
  // The item buttons in their order; their objectNames are "<name>_<index>".
  std::vector<QWidget*> Items() const;

 private:
  void Picked(int index);
  void UpdateTabStop();
  std::string name_;
  ui::Application& application_;  // shows what OnClick raises
  int index_;
  QGroupBox* box_;
  QButtonGroup* group_;
};

class QtForm final : public ui::Form {
 public:
  // The controls' handlers raise their errors to `application`.
  QtForm(const ui::FormProperties& properties, ui::Application& application);
  ~QtForm() override;
  ui::Control& Find(std::string_view name) override;
  void Close() override;
  ui::NativeWindow NativeHandle() const override { return ui::NativeWindow::None; }
  ui::Control* FocusedControl() override;
  void Focus(ui::Control& control) override;

  QWidget* Window() const { return window_.get(); }
  // Shows the window centred on the primary screen with the focus on its
  // first tab stop, without running the event loop (Run does this, then
  // exec()).
  void ShowCentred();

 private:
  std::map<std::string, std::unique_ptr<ui::Control>, std::less<>> controls_;
  std::unique_ptr<QWidget> window_;  // destroyed before the controls' wrappers
  std::vector<QWidget*> tabChain_;
};

class QtApplication final : public ui::Application {
 public:
  QtApplication();
  ~QtApplication() override;

  void SetTitle(const std::string& title) override;
  std::string Title() const override { return title_; }
  std::unique_ptr<ui::Form> CreateForm(const ui::FormProperties& properties) override;
  int Run(ui::Form& mainForm) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void ShowWarningBox(const std::string& caption, const std::string& text) override;
  bool AskQuestion(const std::string& caption, const std::string& text) override;
  bool AwaitBackground(std::function<void()> work) override;
  void CloseMainWindowFromAnyThread() override;

 private:
  QWidget* BoxOwner() const;
  // `icon`: a QStyle::StandardPixmap, or -1 for none.
  int RunTextBox(const std::string& caption, const std::string& text, const char* name,
                 const std::vector<QString>& buttons, std::size_t preferred, std::size_t cancel,
                 int icon = -1);
  std::unique_ptr<QApplication> ownApplication_;  // only if none existed before
  QPointer<QWidget> mainWindow_;                  // the owner of both boxes
  std::string title_;
};

}  // namespace ui::qt
