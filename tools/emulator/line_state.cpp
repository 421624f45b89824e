// termios2 lives in the kernel's headers, which clash with <termios.h>:
// this file includes no other terminal header.
#include "line_state.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

// N_TTY: the terminal's own line discipline, the one that echoes.
constexpr int kTerminalDiscipline = 0;

}  // namespace

std::optional<TLineState> ReadLineState(int masterFd, int slaveFd) {
  struct termios2 settings {};
  // On a pty master the kernel answers with the slave side's settings.
  if (ioctl(masterFd, TCGETS2, &settings) != 0) return std::nullopt;
  constexpr tcflag_t kInputMangling = ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF;
  constexpr tcflag_t kLocalProcessing = ICANON | ECHO | ISIG;
  TLineState state;
  state.Baud = settings.c_ospeed;
  state.Echoes = (settings.c_lflag & ECHO) != 0;
  // Another discipline (the kernel's slcan driver, say) takes the bytes
  // itself: the terminal's settings then echo nothing.
  int discipline = kTerminalDiscipline;
  if (slaveFd >= 0 && ioctl(slaveFd, TIOCGETD, &discipline) == 0 && discipline != kTerminalDiscipline)
    state.Echoes = false;
  state.Raw = (settings.c_iflag & kInputMangling) == 0 && (settings.c_oflag & OPOST) == 0 &&
              (settings.c_lflag & kLocalProcessing) == 0 && (settings.c_cflag & CSIZE) == CS8 &&
              (settings.c_cflag & (PARENB | CRTSCTS)) == 0;
  return state;
}
