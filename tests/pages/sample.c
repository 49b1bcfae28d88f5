#include <stdio.h>
/* ˆ¥ŽA: say "hello" & <bye> */
int main(void)
{
	const char *s = "a<b && c>d \"q\"";	// ‚±‚±	end
	return s[0] == '"' ? 1 : 0;
}
