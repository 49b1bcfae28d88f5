#ifndef MORVEL_MARKUP_PROFILE_H
#define MORVEL_MARKUP_PROFILE_H

// The five texts that make one program's pages. The engine writes each byte for
// byte and never changes or interprets them.
struct markup_profile {
    const char *keyword_open;
    const char *keyword_close;
    const char *comment_open;
    const char *comment_close;
    const char *page_head;
};

extern const markup_profile xhtml10_strict_profile;
extern const markup_profile xhtml11_profile;
extern const markup_profile html32_profile;
extern const markup_profile html401_profile;
extern const markup_profile html5_profile;

#endif
