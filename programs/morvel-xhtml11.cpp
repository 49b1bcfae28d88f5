#include "platform/program.h"

int main() { return run_program("morvel-xhtml11", xhtml11_profile); }
