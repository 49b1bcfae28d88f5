#include "platform/program.h"

int main() { return run_program("morvel-xhtml10", xhtml10_strict_profile); }
