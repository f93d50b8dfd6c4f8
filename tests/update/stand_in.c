/* A stand-in for the installed program, built for Windows and run under wine by the install script's
   test. "--sleep MS" keeps running for MS milliseconds after writing running.txt; any other start writes
   its arguments, separated by spaces, to started.txt, so the test sees which program started and with
   what. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc > 2 && strcmp(argv[1], "--sleep") == 0) {
        FILE* mark = fopen("running.txt", "w");
        if (mark != NULL) {
            fputs("running", mark);
            fclose(mark);
        }
        Sleep((DWORD)atoi(argv[2]));
        return 0;
    }
    FILE* out = fopen("started.txt", "w");
    if (out == NULL) {
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            fputc(' ', out);
        }
        fputs(argv[i], out);
    }
    fclose(out);
    return 0;
}
