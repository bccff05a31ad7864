// The end of the Windows program on an exception that nothing caught (the
// command guard catches every error of a handler, so this is a last
// resort). The run-time's own handler would print the exception's type,
// demangled, to a console the program does not have, and pulls a demangler
// of some 46 KB into the one file that users are handed.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
