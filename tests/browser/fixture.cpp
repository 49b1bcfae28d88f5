// 表示のテスト: キーワード、コメント、文字列
#include <vector>

/* 「表」と「ソ」は二バイト目が 0x5C の文字 & <山> */
template <typename T> struct box {
	T value;	// 値
};

int main()
{
	const char *greeting = "こんにちは、世界 & <tag>";
	if (greeting[0] == '"' && sizeof(box<int>) > 0) {
		return 0;
	}
	return 1; // 終わり
}
