// tarvex: the transfer client.
#include "transfer/client/program/startup.h"

int main(int argc, char** argv) {
    return tarvex::RunTarvex(argc, argv);
}
