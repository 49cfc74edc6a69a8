namespace wm { void GamePlaceholder() {} }
