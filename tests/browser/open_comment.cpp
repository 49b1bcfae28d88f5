int x; /* •Â‚¶‚È‚¢ƒRƒƒ“ƒg & <
	still open