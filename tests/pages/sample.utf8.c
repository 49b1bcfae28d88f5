#include <stdio.h>
/* 挨拶: say "héllo" & <adiós> */
int main(void)
{
	const char *s = "a<b && c>d \"q\" — naïve";	// 日本語	end
	return s[0] == '"' ? 1 : 0; // Ærø
}
