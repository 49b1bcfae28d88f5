// hello.cpp: 挨拶をする小さなプログラム
#include <iostream>

/* 名前がないか空なら "world" & <誰か> に挨拶する */
int main(int argc, char *argv[])
{
	constexpr auto fallback = R"(world)";
	const char *name = argc > 1 ? argv[1] : nullptr;
	if (name == nullptr || *name == '\0') {
		name = fallback;	// 空の名前
	}
	std::cout << "こんにちは、" << name << "!\n";
	return 0;
}
