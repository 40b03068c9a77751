// Writes one key of an INI file, as the user it runs as:
//   ini_write_probe <file> <section> <key> <value>
// Exit code 0 after the write; 1 with the refusal's text on stdout.
#include "platform/ini/ini_file.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5)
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
