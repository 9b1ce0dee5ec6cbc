// The analyser program (program_start.h says what its arguments do).
#include "analyser/ui/app/program_start.h"

int main(int argc, char** argv) {
    return ProgramStart::Main(argc, argv);
}
