// The application object of the Qt back end: QApplication, the title, the
// event loop and the wait for background work; the start-up failures.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QIcon>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "message/message.h"
#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"
#include "version.h"

// A compiled-in resource of a static library needs its initialiser called once.
static void InitialiseIconResource() { Q_INIT_RESOURCE(firmwaretool_icon); }

namespace ui::qt {

namespace {

// The program's name: in what it writes to standard error, for Qt, and as
// the desktop entry's name.
const char kProgramName[] = FT_PROGRAM_NAME;

const char kNoDisplay[] =
    "Keine grafische Anzeige gefunden (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt).";
constexpr std::string_view kDisplayFailed =
    "Die grafische Anzeige \"{display}\" kann nicht geöffnet werden.";

// Qt ends the process with abort() when it cannot open the display. While
// the application is being made, such a fatal message ends the program
// instead with our own message and exit code 1.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  const QByteArray display = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                 ? qgetenv("DISPLAY")
                                 : qgetenv("WAYLAND_DISPLAY");
  const std::string text = message::Fill(kDisplayFailed, {{"display", display.constData()}});
  std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// QApplication keeps references to these for its whole life; it may reorder
// the array, never change the name.
int argumentCount = 1;
char* arguments[] = {const_cast<char*>(kProgramName), nullptr};

}  // namespace

QtApplication::QtApplication() {
  if (QCoreApplication::instance() == nullptr) {
    // Without a platform named and without a display there is nothing Qt
    // could open; say so plainly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      throw std::runtime_error(kNoDisplay);
    }
    const QtMessageHandler previous = qInstallMessageHandler(&StartupMessageHandler);
    ownApplication_ = std::make_unique<QApplication>(argumentCount, arguments);
    qInstallMessageHandler(previous);
  }
  InitialiseIconResource();
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName));
  QGuiApplication::setWindowIcon(QIcon(QString::fromLatin1(kIconPath)));
}

QtApplication::~QtApplication() = default;

void QtApplication::SetTitle(const std::string& title) {
  title_ = title;
  // The application name is what a desktop may show for the program. The
  // display name stays unset: Qt would append it to every window caption.
  QCoreApplication::setApplicationName(ToQString(title));
}

std::unique_ptr<ui::Form> QtApplication::CreateForm(const ui::FormProperties& properties) {
  auto form = std::make_unique<QtForm>(properties, *this);
  mainWindow_ = form->Window();
  // What a taskbar shows that takes the icon name (_NET_WM_ICON_NAME): the
  // application title, as the Windows program's taskbar button does.
  mainWindow_->setWindowIconText(ToQString(title_));
  return form;
}

int QtApplication::Run(ui::Form& mainForm) {
  auto& form = dynamic_cast<QtForm&>(mainForm);
  static_cast<FormWindow*>(form.Window())->endsLoop = true;
  mainWindow_ = form.Window();
  form.ShowCentred();
  const int code = QApplication::exec();
  static_cast<FormWindow*>(form.Window())->endsLoop = false;
  return code;
}

QWidget* QtApplication::BoxOwner() const {
  QWidget* owner = mainWindow_.data();
  return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

void QtApplication::CloseMainWindowFromAnyThread() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this] {
        if (mainWindow_) mainWindow_->close();
      },
      Qt::QueuedConnection);
}

bool QtApplication::AwaitBackground(std::function<void()> work) {
  // The thread tells the event loop through an event posted to the
  // application object, which lives as long as the program; the loop itself
  // is reached only on this thread, and only while it exists.
  struct Shared {
    std::atomic<bool> done{false};
    QEventLoop* loop = nullptr;
  };
  auto shared = std::make_shared<Shared>();
  QEventLoop loop;
  shared->loop = &loop;
  std::thread([shared, work = std::move(work)] {
    work();
    shared->done = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared] {
          if (shared->loop != nullptr) shared->loop->quit();
        },
        Qt::QueuedConnection);
  }).detach();
  // Closing the main window ends the wait, whether Run runs it or not.
  auto* closing = dynamic_cast<FormWindow*>(mainWindow_.data());
  if (closing != nullptr) closing->onClosed = [&loop] { loop.quit(); };
  const std::optional<QCursor> busy = BusyCursor();
  if (busy) QApplication::setOverrideCursor(*busy);
  // Ends when the work is done, and when closing the main window ends every
  // event loop of the program.
  if (!shared->done) loop.exec();
  shared->loop = nullptr;
  if (closing != nullptr && mainWindow_) closing->onClosed = nullptr;
  if (busy) QApplication::restoreOverrideCursor();
  // Whatever reports the end comes after the build's own windows: the main
  // window is brought back to the front for it.
  if (shared->done && mainWindow_ && mainWindow_->isVisible()) {
    mainWindow_->raise();
    mainWindow_->activateWindow();
  }
  return shared->done;
}

}  // namespace ui::qt

namespace ui {

std::unique_ptr<Application> CreateApplication() { return std::make_unique<qt::QtApplication>(); }

void ReportStartFailure(const std::string& /*caption*/, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", qt::kProgramName, text.c_str());
}

}  // namespace ui
