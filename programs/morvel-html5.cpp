#include "engine/program.h"

int main() { return run_program("morvel-html5", html5_profile); }
