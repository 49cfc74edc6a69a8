namespace wm { void AppPlaceholder() {} }
