/*
 * Hands html32_profile to run_program under this program's name and returns its result.
 */
#include "platform/program.h"

int main() { return morvel::run_program("morvel-html32", morvel::html32_profile); }
