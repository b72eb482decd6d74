"""Recognition bench: rendered drawings with ground truth, and their scoring."""
