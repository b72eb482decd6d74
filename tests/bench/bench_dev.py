#!/usr/bin/python3
"""bench-dev: makes the "check" split of the default set in the build tree
and scores it with the installed talvo-batch. Prints the summary line."""

import os
import shutil
import subprocess
import sys

SOURCE = os.environ["TALVO_SOURCE_DIR"]
BINARY = os.environ["TALVO_BINARY_DIR"]
CMAKE = os.environ.get("TALVO_CMAKE_COMMAND", "cmake")
TOOLS = os.path.join(SOURCE, "tools", "bench")
PYTHON = "/usr/bin/python3"


def main():
    root = os.path.join(BINARY, "bench", "dev")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    set_dir = os.path.join(root, "default-check")
    subprocess.run([PYTHON, os.path.join(TOOLS, "make-set"), "default", "--split", "check", "--out", set_dir],
                   check=True)
    tree = os.path.join(root, "tree")
    subprocess.run([CMAKE, "--install", BINARY, "--prefix", tree], check=True, stdout=subprocess.DEVNULL)
    result = subprocess.run([PYTHON, os.path.join(TOOLS, "score"), set_dir, "--out", os.path.join(root, "score"),
                             "--program", os.path.join(tree, "bin", "talvo-batch"), "--home",
                             os.path.join(root, "home"), "--name", "default-check"],
                            stdout=subprocess.PIPE, universal_newlines=True, check=True)
    sys.stdout.write(result.stdout)
    return 0 if " crashes 0," in result.stdout else 1


if __name__ == "__main__":
    sys.exit(main())
