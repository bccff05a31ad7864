#!/bin/sh
# Runs one test program under Wine (wine-run.sh) for CTest.
#
# Wine 8.0 itself can die of SIGSEGV while it ends a process: the thread
# that ends it waits in NtTerminateProcess while another of its threads,
# told to stop, crashes in Wine's own signal handling. The program has
# passed or failed by then; its own faults never look like this, because
# Wine turns them into Windows exceptions and the process ends with the
# exception's code. Such a run is started once more, and says so, so that
# a fault of Wine's never passes for a fault of the test.
here=$(dirname "$0")
sh "$here/wine-run.sh" "$@"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-test-run.sh: Wine itself died of SIGSEGV as the process ended; running it once more" >&2
  sh "$here/wine-run.sh" "$@"
  status=$?
fi
exit "$status"
