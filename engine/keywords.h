#ifndef MORVEL_KEYWORDS_H
#define MORVEL_KEYWORDS_H

// True when the zero-terminated word is a C++ keyword, letter case included.
bool is_keyword(const char *word);

#endif
