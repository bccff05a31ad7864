// The start-up floor of the Linux program: the same window, font, icon and
// controls written straight in Qt, with no widget layer, no form declaration
// and no handlers. What the program takes beyond this is the price of its
// own code.
#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Registers the compiled-in resource, which has to happen before the icon's path is looked up in
  // it.
  Q_INIT_RESOURCE(firmwaretool_icon);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/firmwaretool/firmwaretool.png")));

  QWidget window(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  window.setWindowTitle(QStringLiteral("Firmwaretool"));
  QFont font;
  // Qt takes the families in this order and falls back to the style hint below when none is
  // installed.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  // Set before the labels are made: they inherit it, and their sizeHint() is measured in it.
  window.setFont(font);
  window.setFixedSize(337, 121);

  auto* label1 = new QLabel(QStringLiteral("Seriennummer:"), &window);
  label1->move(8, 8);
  label1->resize(label1->sizeHint());
  auto* label2 = new QLabel(QStringLiteral("(OK)"), &window);
  label2->move(88, 8);
  label2->resize(label2->sizeHint());
  auto* edit1 = new QLineEdit(QStringLiteral("0000000000000042"), &window);
  edit1->setGeometry(8, 24, 153, 21);

  auto* box = new QGroupBox(QStringLiteral(" Typ der Seriennummer "), &window);
  box->setGeometry(168, 24, 161, 89);
  auto* group = new QButtonGroup(box);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(8, 2, 4, 2);
  column->setSpacing(0);
  for (const char* item : {"Dezimal", "Hexadezimal", "Zeichen", "Zeichen und Ziffern"}) {
    auto* radio = new QRadioButton(QString::fromUtf8(item), box);
    group->addButton(radio);
    // An equal stretch for each row shares the box's height evenly among the four.
    column->addWidget(radio, 1);
  }
  // The group lists its buttons in the order they were added, so index 1 is "Hexadezimal"; the
  // group is exclusive, so checking one clears the others.
  group->buttons().at(1)->setChecked(true);

  auto* button2 = new QPushButton(QStringLiteral("Zufällige SN generieren..."), &window);
  button2->setGeometry(8, 56, 153, 25);
  auto* button1 = new QPushButton(QStringLiteral("Firmware erstellen..."), &window);
  button1->setGeometry(8, 88, 153, 25);
  // Without this the focus would start on the edit, the first control made that takes it.
  button1->setFocus();

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // On a free area of 1920 by 1080 at the origin the centres are (959, 539) and (168, 60), so the
  // window goes to (791, 479).
  window.move(screen.center() - window.rect().center());
  window.show();
  // Returns once the window is closed, as Qt quits by default with the last one.
  return QApplication::exec();
}
