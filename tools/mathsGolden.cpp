// mathsGolden: writes the maths golden table.
//
//   mathsGolden [file]
//
// With a file name the table is written there (normally
// tests/fixtures/maths/golden.txt) and one line saying so is printed,
// otherwise the table goes to standard output. Regenerate
// only after a deliberate change of a maths routine, and review the diff:
// every changed line is a result that clients of different builds would no
// longer agree on.

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMathGolden.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: mathsGolden [file]\n");
        return 2;
    }
    FILE* f = stdout;
    if (argc == 2) {
        f = std::fopen(argv[1], "wb");
        if (f == nullptr) {
            std::fprintf(stderr, "mathsGolden: cannot write %s\n", argv[1]);
            return 1;
        }
    }
    bool ok = true;
    const std::vector<std::string> lines = mathsGoldenLines();
    for (const std::string& line : lines) {
        if (std::fputs(line.c_str(), f) < 0 || std::fputc('\n', f) == EOF)
            ok = false;
    }
    if (f != stdout && std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "mathsGolden: write failed\n");
        return 1;
    }
    if (f != stdout)
        std::printf("mathsGolden: %s (%zu lines)\n", argv[1], lines.size());
    return 0;
}
