#include <stdio.h>
/* 挨拶: say "héllo" & <adiós> */
int main(void)
{
	const char *s = "a<b && c>d \"q\" — naïve";	// 日本語	end
	constexpr auto r = R"(raw "text" /* not a comment */)"; /* ünïcode */
	return s[0] == '"' && r != nullptr ? 1 : 0; // Ærø
}
