"""Rendered glyph sets: single characters and touching pairs in fixed fonts
and sizes, clean and slightly noisy, with their truth."""
