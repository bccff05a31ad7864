// Times a press of "Firmware erstellen..." in the Qt program's real window to
// the moment Button1 is drawn disabled: the feedback that the press was
// taken, which must come before the build script is started. Prints the
// median of RUNS presses in milliseconds, in a package whose ledger is a
// copy of LEDGER where given. Needs a display (bench/run.sh
// gives it one).
//   press_feedback_qt [RUNS [LEDGER]]
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "ui/qt/qt_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the watched button is first painted while disabled.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QPushButton* button) : button_(button) { button->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::Paint && !button_->isEnabled() && !drawn)
      drawn = Clock::now();
    return false;
  }
  std::optional<Clock::time_point> drawn;

 private:
  QPushButton* button_;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  auto application = ui::CreateApplication();
  app::InitializeApplication(*application);

  // A package whose script takes a moment, as a real build would.
  const auto folder = std::filesystem::temp_directory_path() / "press-feedback-qt";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "usbdrv");
  std::ofstream(folder / "CompileAs.bat") << "sleep 0.2; exit 0\n";
  // A ledger of the given file's rows, which the press must not wait for.
  if (argc > 2) std::filesystem::copy_file(argv[2], folder / "Seriennummern.csv");

  // Every box the build shows is closed as soon as it is there.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  closer.start(5);

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    mainform::TForm1 form(*application, folder.string() + "/");
    auto& window = dynamic_cast<ui::qt::QtForm&>(form.Window());
    window.ShowCentred();
    if (!QTest::qWaitForWindowExposed(window.Window())) return 1;
    auto* button = window.Window()->findChild<QPushButton*>(QStringLiteral("Button1"));
    PaintWatch watch(button);
    const auto pressed = Clock::now();
    button->click();
    if (!watch.drawn) return 1;
    times.push_back(std::chrono::duration<double, std::milli>(*watch.drawn - pressed).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("press to Button1 drawn disabled: %.2f ms (median of %d)\n", times[times.size() / 2],
              runs);
  std::filesystem::remove_all(folder);
  return 0;
}
