"""One large PDF page of many vector drawings: the PDFs of vector bench sets
placed in a grid, each drawing a form of its own. The same sets and
arguments give the same bytes."""

import base64
import json
import math
import os
import re
import subprocess
import tempfile

REFERENCE = re.compile(r"^(\d+) (\d+) R$")


def _qpdf_json(pdf):
    out = subprocess.run(["qpdf", "--json-output=2", "--decode-level=generalized", pdf, "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    return json.loads(out)["qpdf"][1]


def _ref_number(value):
    match = REFERENCE.match(value) if isinstance(value, str) else None
    return int(match.group(1)) if match else None


def _renumber(value, numbers):
    if isinstance(value, dict):
        return {key: _renumber(item, numbers) for key, item in value.items()}
    if isinstance(value, list):
        return [_renumber(item, numbers) for item in value]
    number = _ref_number(value)
    if number is not None:
        return "%d 0 R" % numbers[number]
    return value


def _references(value, out):
    if isinstance(value, dict):
        for item in value.values():
            _references(item, out)
    elif isinstance(value, list):
        for item in value:
            _references(item, out)
    else:
        number = _ref_number(value)
        if number is not None:
            out.append(number)


class Drawing:
    """The first page of a PDF as a form: its decoded content, its box and
    the objects its resources reach."""

    def __init__(self, pdf):
        objects = _qpdf_json(pdf)
        self.objects = {_ref_number(key[4:]): item for key, item in objects.items() if key.startswith("obj:")}
        root = self.value(objects["trailer"]["value"]["/Root"])
        pages = self.value(root["/Pages"])
        page = self.value(pages["/Kids"][0])
        self.box = [float(v) for v in self.value(page.get("/MediaBox", pages.get("/MediaBox")))]
        self.resources = page.get("/Resources", pages.get("/Resources", {}))
        contents = page["/Contents"]
        number = _ref_number(contents)
        parts = [contents] if number is not None and "stream" in self.objects[number] else self.value(contents)
        data = b""
        for part in parts:
            stream = self.objects[_ref_number(part)]["stream"]
            if "/Filter" in stream["dict"]:
                raise ValueError("%s: content stream qpdf cannot decode" % pdf)
            data += _decode(stream["data"]) + b"\n"
        self.content = data
        reached = []
        _references(self.resources, reached)
        self.reached = []
        while reached:
            number = reached.pop()
            if number in self.reached:
                continue
            self.reached.append(number)
            item = self.objects[number]
            _references(item.get("value", item.get("stream", {}).get("dict")), reached)
        self.reached.sort()

    def value(self, item):
        number = _ref_number(item)
        return self.objects[number]["value"] if number is not None else item


def _decode(data):
    return base64.b64decode(data)


def _encode(data):
    return base64.b64encode(data).decode("ascii")


def drawing_files(set_dirs):
    """The PDFs of the sets, taken in turn: the first of each set, then the
    second of each, ..."""
    lists = []
    for folder in set_dirs:
        names = sorted(name for name in os.listdir(folder) if name.endswith(".pdf"))
        if not names:
            raise ValueError("%s holds no PDF drawing" % folder)
        lists.append([os.path.join(folder, name) for name in names])
    longest = max(len(names) for names in lists)
    return [names[i] for i in range(longest) for names in lists if i < len(names)]


class FormPage:
    """One PDF page built from the first pages of other PDFs, each copied
    once as a form and placed any number of times."""

    def __init__(self):
        self.objects = {}
        self.next_number = 1
        self.forms = []
        self.placed = {}
        self.cache = {}

    def new_number(self):
        number = self.next_number
        self.next_number += 1
        return number

    def drawing(self, path):
        if path not in self.cache:
            self.cache[path] = Drawing(path)
        return self.cache[path]

    def copy(self, drawing):
        """Copies the objects the drawing's resources reach; returns its
        resources renumbered."""
        numbers = {number: self.new_number() for number in drawing.reached}
        for number in drawing.reached:
            item = drawing.objects[number]
            if "stream" in item:
                self.objects[numbers[number]] = {"stream": {"dict": _renumber(item["stream"]["dict"], numbers),
                                                            "data": item["stream"]["data"]}}
            else:
                self.objects[numbers[number]] = {"value": _renumber(item["value"], numbers)}
        return _renumber(drawing.value(drawing.resources), numbers)

    def form(self, path):
        """The name of the first page of path as a form of this page."""
        if path not in self.placed:
            drawing = self.drawing(path)
            resources = self.copy(drawing)
            form = self.new_number()
            self.objects[form] = {"stream": {
                "dict": {"/Type": "/XObject", "/Subtype": "/Form", "/BBox": drawing.box, "/Resources": resources},
                "data": _encode(drawing.content)}}
            self.placed[path] = "/D%d" % len(self.forms)
            self.forms.append((self.placed[path], form))
        return self.placed[path]

    def place(self, path, scale, left, bottom):
        """The content that draws the page of path scaled, its box's lower
        left corner at (left, bottom)."""
        name = self.form(path)
        x0, y0 = self.drawing(path).box[:2]
        return "q %s 0 0 %s %s %s cm %s Do Q" % (_num(scale), _num(scale), _num(left - x0 * scale),
                                                   _num(bottom - y0 * scale), name)

    def write(self, out, width, height, content, resources=None):
        """Writes the page (content: text of its content stream) with qpdf;
        resources are the page's own, to which the forms are added."""
        resources = dict(resources or {})
        resources["/XObject"] = {name: "%d 0 R" % form for name, form in self.forms}
        page_content = self.new_number()
        self.objects[page_content] = {"stream": {"dict": {}, "data": _encode(content)}}
        pages = self.new_number()
        page = self.new_number()
        catalog = self.new_number()
        self.objects[page] = {"value": {"/Type": "/Page", "/Parent": "%d 0 R" % pages,
                                        "/MediaBox": [0, 0, width, height],
                                        "/Contents": "%d 0 R" % page_content, "/Resources": resources}}
        self.objects[pages] = {"value": {"/Type": "/Pages", "/Kids": ["%d 0 R" % page], "/Count": 1}}
        self.objects[catalog] = {"value": {"/Type": "/Catalog", "/Pages": "%d 0 R" % pages}}
        objects = self.objects
        document = {"qpdf": [{"jsonversion": 2, "pdfversion": "1.5", "pushedinheritedpageresources": False,
                              "calledgetallpages": False, "maxobjectid": self.next_number - 1},
                             dict([("obj:%d 0 R" % number, objects[number]) for number in sorted(objects)]
                                  + [("trailer", {"value": {"/Root": "%d 0 R" % catalog,
                                                            "/Size": self.next_number}})])]}
        with tempfile.TemporaryDirectory() as scratch:
            source = os.path.join(scratch, "page.json")
            with open(source, "w") as handle:
                json.dump(document, handle)
            subprocess.run(["qpdf", "--json-input", "--deterministic-id", "--compress-streams=y",
                            "--object-streams=generate", source, out], check=True)


def make_poster(set_dirs, out, count, size, cell):
    """Places count drawings of the sets row by row in cells of cell points
    on a page of size points square, each centred in its cell and shrunk to
    nine tenths of it when larger; the sets' drawings are used again when
    count exceeds them."""
    columns = int(size // cell)
    if columns < 1 or count > columns * columns:
        raise ValueError("%d drawings do not fit in %d-point cells on a %d-point page" % (count, cell, size))
    files = drawing_files(set_dirs)
    page = FormPage()
    content = []
    for index in range(count):
        path = files[index % len(files)]
        x0, y0, x1, y1 = page.drawing(path).box
        width, height = x1 - x0, y1 - y0
        scale = min(1.0, 0.9 * cell / max(width, height, 1e-6))
        row, column = divmod(index, columns)
        left = column * cell + (cell - width * scale) / 2
        bottom = size - (row + 1) * cell + (cell - height * scale) / 2
        content.append(page.place(path, scale, left, bottom))
    page.write(out, size, size, ("\n".join(content) + "\n").encode("ascii"))


def _num(value):
    text = "%.3f" % value
    return text.rstrip("0").rstrip(".") if "." in text else text
