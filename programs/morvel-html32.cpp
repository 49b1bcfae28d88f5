#include "platform/program.h"

int main() { return run_program("morvel-html32", html32_profile); }
