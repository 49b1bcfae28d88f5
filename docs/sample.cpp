// hello.cpp: 挨拶をする小さなプログラム
#include <iostream>

/* 名前が空なら "world" & <誰か> に挨拶する */
int main(int argc, char *argv[])
{
	const char *name = argc > 1 ? argv[1] : "world";
	if (*name == '\0') {
		return 1;	// 空の名前
	}
	std::cout << "こんにちは、" << name << "!\n";
	return 0;
}
