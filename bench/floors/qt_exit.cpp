// The floor of the command line's start: the libraries the Linux program
// loads (Qt Widgets and what it brings), and nothing done with them.
#include <QWidget>

#include <cstdio>

int main(int argc, char**) {
  // A use of the library, so that the linker keeps it as a program does.
  if (argc > 1) std::printf("%s\n", QWidget::staticMetaObject.className());
  return 0;
}
