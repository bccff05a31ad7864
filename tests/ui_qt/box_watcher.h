// The one seam of the Qt tests for the modal boxes: while a BoxWatcher
// lives, each box that comes up is handed to `look` once it is shown, then
// answered (Enter on its focused button unless told otherwise).
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <functional>
#include <utility>

namespace qttest {

// The view in which a box shows its text (every box has one), and the
// number of lines that text takes there.
inline QTextEdit* BoxTextView(QWidget& box) {
  return box.findChild<QTextEdit*>(QStringLiteral("MessageText"));
}
// A view lays out only what it shows; these lay out the whole text first.
inline int TextHeight(QTextEdit& view) {
  QTextDocument* document = view.document();
  return static_cast<int>(
      std::ceil(document->documentLayout()->blockBoundingRect(document->lastBlock()).bottom()));
}
inline int ShownLines(QTextEdit& view) {
  (void)TextHeight(view);
  int lines = 0;
  for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
    lines += block.layout() != nullptr ? block.layout()->lineCount() : 0;
  return lines;
}

class BoxWatcher {
 public:
  using Action = std::function<void(QWidget& box)>;
  static void PressEnter(QWidget& box) {
    QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    QTest::keyClick(target, Qt::Key_Return);
  }
  static void Close(QWidget& box) { box.close(); }

  explicit BoxWatcher(Action look, Action answer = PressEnter)
      : look_(std::move(look)), answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || !box->isVisible() || box == seen_.data()) return;
      seen_ = box;
      ++boxes;
      if (look_) look_(*box);
      answer_(*box);
    });
    timer_.start();
  }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  int boxes = 0;

 private:
  Action look_;
  Action answer_;
  QTimer timer_;
  QPointer<QWidget> seen_;
};

}  // namespace qttest
