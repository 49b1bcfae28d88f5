/*
 * Hands html401_profile to run_program under this program's name and returns its result.
 */
#include "platform/program.h"

int main() { return morvel::run_program("morvel-html401", morvel::html401_profile); }
