// 表示のテスト: キーワード、コメント、文字列 — façade
#include <vector>

/* «déjà vu» & <コメント> */
template <typename T> struct box {
	T value;	// 値 ñ
};

int main()
{
	const char *greeting = "こんにちは、世界 & <tag> — Grüße";
	if (greeting[0] == '"' && sizeof(box<int>) > 0) {
		return 0;
	}
	return 1; // 終わり
}
