/*
 * Hands xhtml10_strict_profile to run_program under this program's name and returns its result.
 */
#include "platform/program.h"

int main() { return morvel::run_program("morvel-xhtml10", morvel::xhtml10_strict_profile); }
