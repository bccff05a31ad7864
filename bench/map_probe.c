/* map_probe TITLE COMMAND [ARGUMENTS...]: starts the command and waits until
 * a top-level window named TITLE is mapped on the X display of $DISPLAY.
 * Prints "<microseconds from the start to the map> <peak resident kB>" on
 * one line, the memory read from /proc of the window's process (its
 * _NET_WM_PID, or the started process when the window names none) at that
 * moment, then ends the program with SIGKILL. Exits 1 when no such window
 * appears within 60 seconds or the program ends first.
 *
 * With no window manager every top-level window is a child of the root, so
 * the root's SubstructureNotify events report each one as it is created and
 * mapped; a window named only after it was mapped is caught by watching its
 * properties. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

static int IgnoreError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0; /* a window may be gone before we look at it */
}

static long long NowMicroseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

static int HasTitle(Display* display, Window window, const char* title) {
  char* name = NULL;
  int same = 0;
  if (XFetchName(display, window, &name) && name != NULL) {
    same = strcmp(name, title) == 0;
    XFree(name);
  }
  return same;
}

static pid_t WindowPid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  pid_t pid = 0;
  Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
  if (XGetWindowProperty(display, window, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != NULL) {
    if (format == 32 && count == 1) pid = (pid_t)(*(unsigned long*)data);
    XFree(data);
  }
  return pid;
}

/* VmHWM of the process in kB, 0 when it cannot be read. */
static long PeakResidentKb(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return 0;
  char line[256];
  long kb = 0;
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "VmHWM:", 6) == 0) {
      kb = strtol(line + 6, NULL, 10);
      break;
    }
  }
  fclose(status);
  return kb;
}

static int IsMapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: map_probe TITLE COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const char* title = argv[1];
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "map_probe: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreError);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const long long start = NowMicroseconds();
  const pid_t child = fork();
  if (child < 0) {
    perror("map_probe: fork");
    return 2;
  }
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[2], argv + 2);
    perror("map_probe: exec");
    _exit(127);
  }

  Window found = 0;
  long long mapped = 0;
  const long long deadline = start + 60LL * 1000000;
  while (found == 0) {
    if (XPending(display) == 0) {
      int status;
      if (waitpid(child, &status, WNOHANG) == child) {
        fprintf(stderr, "map_probe: %s ended before its window was mapped\n", argv[2]);
        return 1;
      }
      const long long left = deadline - NowMicroseconds();
      if (left <= 0) break;
      struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, left > 100000 ? 100 : (int)(left / 1000) + 1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    Window window = 0;
    switch (event.type) {
      case CreateNotify:
        /* Told of renames from now on; a name given before is read below. */
        XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
        if (IsMapped(display, event.xcreatewindow.window)) window = event.xcreatewindow.window;
        break;
      case MapNotify:
        window = event.xmap.window;
        break;
      case PropertyNotify:
        if (event.xproperty.atom == XA_WM_NAME && IsMapped(display, event.xproperty.window))
          window = event.xproperty.window;
        break;
      default:
        break;
    }
    if (window != 0 && HasTitle(display, window, title)) {
      mapped = NowMicroseconds();
      found = window;
    }
  }

  int result = 0;
  if (found == 0) {
    fprintf(stderr, "map_probe: no window \"%s\" within 60 s\n", title);
    result = 1;
  } else {
    pid_t owner = WindowPid(display, found);
    if (owner <= 0) owner = child;
    printf("%lld %ld\n", mapped - start, PeakResidentKb(owner));
    fflush(stdout);
    if (owner != child) kill(owner, SIGKILL);
  }
  kill(child, SIGKILL);
  while (waitpid(child, NULL, 0) < 0 && errno == EINTR) {
  }
  XCloseDisplay(display);
  return result;
}
