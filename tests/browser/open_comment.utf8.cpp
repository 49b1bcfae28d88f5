int x; /* 閉じないコメント & <
	still open