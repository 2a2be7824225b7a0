// The program: the whole of it is MorvelinMain, which other programs linking the entry call too.
#include "entry/morvelin_main.h"

int main(int argc, char** argv) {
    return MorvelinMain(argc, argv);
}
