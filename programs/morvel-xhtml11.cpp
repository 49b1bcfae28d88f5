/*
 * Hands xhtml11_profile to run_program under this program's name and returns its result.
 */
#include "platform/program.h"

int main() { return morvel::run_program("morvel-xhtml11", morvel::xhtml11_profile); }
