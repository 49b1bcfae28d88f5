#include "platform/program.h"

int main() { return run_program("morvel-html401", html401_profile); }
