#!/usr/bin/env python3
"""The layering check on small trees: what it lets through and what it names."""

import io
import pathlib
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

ORDER = """# lowest first
[batch]
geometry
settings
fixers
frame

[molgraph]
ct
io
cdx
cdx/xml

[src]
utility
molgraph
batch

[extensions]
frame/BoxLinks.cpp defines Box::grow
geometry/Box.h declares Application
"""

CMAKE = """talvo_subsystem(geometry LIBS molgraph)
talvo_subsystem(settings USES geometry LIBS molgraph)
talvo_subsystem(frame
                USES geometry settings
                LIBS molgraph)
"""

README = """| folder | holds | reached from above |
|---|---|---|
| `geometry/` | boxes | `Box::grow` in `frame/BoxLinks.cpp`; `geometry/Box.h` names `Application` |
| `settings/` | options | — |
| `fixers/` | not yet | — |
| `frame/` | main | — |
"""


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)
        self.write("tools/layers/layers.txt", ORDER)
        self.write("src/batch/CMakeLists.txt", CMAKE)
        self.write("src/batch/README.md", README)
        self.write("src/batch/geometry/Box.h",
                   '#pragma once\n#include "molgraph/ct/MolCT.h"\nclass Application;\nclass Box {\n    void grow(int by);\n};\n')
        self.write("src/batch/frame/BoxLinks.cpp", '#include "batch/geometry/Box.h"\n\nvoid Box::grow(int by)\n{\n}\n')
        self.write("src/batch/frame/Application.h", "#pragma once\nclass Box;\nclass Application {\n};\n")
        self.write("src/batch/settings/Options.cpp", '#include "batch/geometry/Box.h"\n#include "batch/settings/Options.h"\n')
        self.write("src/batch/frame/Application.cpp", '#include "batch/settings/Options.h"\n#include "utility/X.h"\n')
        self.write("src/molgraph/io/Reader.cpp", '#include "molgraph/ct/MolCT.h"\n')
        self.write("src/molgraph/ct/MolCT.h", "#pragma once\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def run_check(self):
        out = io.StringIO()
        with redirect_stdout(out):
            code = check_layers.main(["--root", str(self.root)])
        return code, out.getvalue()


    def assert_each_fails(self, cases):
        """Each (file, text, fault line): the file alone in a fresh tree fails with that line."""
        for name, text, expected in cases:
            with self.subTest(name=name):
                self.tearDown()
                self.setUp()
                self.write(name, text)
                code, out = self.run_check()
                self.assertEqual(1, code, out)
                self.assertIn(expected, out.splitlines())
    def test_a_tree_that_keeps_the_order_passes(self):
        code, out = self.run_check()
        self.assertEqual(0, code, out)

    def test_upward_includes_are_named_with_file_and_line(self):
        cases = [
            ("src/batch/geometry/Box.h", '#pragma once\n\n#include "batch/frame/Application.h"\n',
             'src/batch/geometry/Box.h:3: includes "batch/frame/", a layer above geometry'),
            ("src/batch/settings/Options.cpp", '  #  include "batch/frame/Application.h"\n',
             'src/batch/settings/Options.cpp:1: includes "batch/frame/", a layer above settings'),
            ("src/molgraph/ct/MolCT.h", '#include "molgraph/io/Reader.h"\n',
             'src/molgraph/ct/MolCT.h:1: includes "molgraph/io/", a layer above ct'),
            ("src/batch/geometry/deep/Inner.h", '#include "batch/settings/Options.h"\n',
             'src/batch/geometry/deep/Inner.h:1: includes "batch/settings/", a layer above geometry'),
            ("src/batch/frame/Main.cpp", '#include "batch/nowhere/X.h"\n',
             'src/batch/frame/Main.cpp:1: includes "batch/nowhere/", which is not in the [batch] order'),
        ]
        self.assert_each_fails(cases)

    def test_a_sub_folder_can_be_a_layer_of_its_own(self):
        self.write("src/molgraph/cdx/xml/CdxmlReader.cpp", '#include "molgraph/cdx/CdxReader.h"\n')
        code, out = self.run_check()
        self.assertEqual(0, code, out)
        self.write("src/molgraph/cdx/CdxReader.cpp", '#include "molgraph/cdx/xml/CdxmlReader.h"\n')
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn('src/molgraph/cdx/CdxReader.cpp:1: includes "molgraph/cdx/xml/", a layer above cdx', out)

    def test_a_folder_outside_the_order_fails(self):
        self.write("src/batch/extras/Extra.cpp", "int x;\n")
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn("src/batch/extras: folder is not in the [batch] order", out)

    def test_links_go_only_downward(self):
        self.write("src/batch/CMakeLists.txt", CMAKE.replace("talvo_subsystem(settings USES geometry",
                                                             "talvo_subsystem(settings USES geometry frame"))
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn("src/batch/CMakeLists.txt:2: settings links frame, which is not below it", out)

    def test_a_subsystem_without_library_fails(self):
        self.write("src/batch/CMakeLists.txt", CMAKE.replace("talvo_subsystem(settings USES geometry LIBS molgraph)\n", ""))
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn("src/batch/CMakeLists.txt: src/batch/settings has no talvo_subsystem()", out)

    def test_unlisted_extensions_fail(self):
        cases = [
            ("src/batch/settings/BoxMore.cpp", '#include "batch/geometry/Box.h"\n\nint Box::shrink(int by) const\n{\n}\n',
             "src/batch/settings/BoxMore.cpp:3: defines a member of a lower layer's class, Box::shrink, "
             "not listed in [extensions]"),
            ("src/batch/settings/Options.h", "#pragma once\nnamespace App {\nclass Application;\n}\n",
             "src/batch/settings/Options.h:3: declares a type of a layer above, Application, not listed in [extensions]"),
        ]
        self.assert_each_fails(cases)

    def test_a_listed_extension_the_sources_lost_fails(self):
        (self.root / "src/batch/frame/BoxLinks.cpp").unlink()
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn("tools/layers/layers.txt: [extensions] lists 'frame/BoxLinks.cpp defines Box::grow', "
                      "which the sources do not hold", out)

    def test_top_folders_include_only_downward(self):
        self.write("src/molgraph/io/Reader.cpp", '#include "molgraph/ct/MolCT.h"\n#include "batch/geometry/Box.h"\n')
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn('src/molgraph/io/Reader.cpp:2: includes "batch/", a top folder above molgraph', out.splitlines())

    def test_the_reached_column_is_made_from_the_list(self):
        self.write("src/batch/README.md", README.replace("`Box::grow` in `frame/BoxLinks.cpp`; ", ""))
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn('"reached from above" of geometry is not made from [extensions]', out)
        out = io.StringIO()
        with redirect_stdout(out):
            self.assertEqual(0, check_layers.main(["--root", str(self.root), "--write"]))
        self.assertEqual(README, (self.root / "src/batch/README.md").read_text())

    def test_the_map_must_follow_the_order(self):
        self.write("src/batch/README.md", README.replace("| `settings/` | options | — |\n", ""))
        code, out = self.run_check()
        self.assertEqual(1, code)
        self.assertIn("src/batch/README.md: the table lists", out)


if __name__ == "__main__":
    unittest.main()
