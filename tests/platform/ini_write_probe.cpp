// Writes one key of an INI file, as the user it runs as:
//   ini_write_probe <file> <section> <key> <value> [--killed-at-cut]
// Exit code 0 after the write; 1 with the refusal's text on stdout. With --killed-at-cut the
// probe ends by SIGKILL where a write would cut the file short (ftruncate).
#include "platform/ini/ini_file.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool killedAtCut = false;
} // namespace

// Stands in for the C library's, which it calls directly.
extern "C" int ftruncate(int fd, off_t length) {
    if (killedAtCut)
        ::kill(::getpid(), SIGKILL);
    return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[5], "--killed-at-cut") == 0)
        killedAtCut = true;
    else if (argc != 5)
        return 2;
    try {
        ini::IniFile(QString::fromLocal8Bit(argv[1]))
            .writeString(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                         QString::fromUtf8(argv[4]));
        return 0;
    } catch (const ini::IniFileError& e) {
        std::fputs(e.what(), stdout);
        return 1;
    }
}
