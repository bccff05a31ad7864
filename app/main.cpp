// The program: the back end linked by the build supplies the application.
#include "app/startup.h"

int main(int argc, char** argv) { return app::Main(argc, argv); }
