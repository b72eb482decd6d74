#!/usr/bin/python3
"""Writes the office documents of the unoplugin tests from documents.json.

Text documents become .docx files (pages split by page breaks, PNG pictures
at the start of the page's first paragraph, inline or anchored there and
placed by page, margin, column or paragraph, with their size in points and
pixels and their alternative text, given or read from a file), spreadsheets .ods files
under the name given, macro documents .odt files whose Python function
runs when the document is loaded (event names are qualified names, so the
"dom" prefix is declared), object documents .docx files whose embedded OLE
objects are compound files written with libgsf (python3-gi, gir1.2-gsf-1)
holding the payloads of payloads/ (make_payloads.sh), and pictures plain PNG
files. The output is the same on every run (fixed zip time stamps).

    /usr/bin/python3 make_office_fixtures.py [output folder]
"""
import json
import os
import struct
import sys
import tempfile
import zipfile
import zlib
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
DEFAULT_OUT = os.path.join(ROOT, "tests", "data", "plugins", "officeuno")
STAMP = (2020, 1, 1, 0, 0, 0)
EMU_PER_POINT = 12700


def write_zip(path, members):
    """members: (name, bytes) in order; a 'mimetype' member is stored."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)


def png(width, height, colour):
    """A plain RGB picture of one colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    row = b"\x00" + bytes(colour) * width
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(row * height, 9)) + chunk(b"IEND", b""))


W_NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')
IMAGE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"


def alternative_text(picture):
    """The picture's "alt", or the text of the file "alt_file" names (from the
    project root), or none."""
    if "alt_file" in picture:
        with open(os.path.join(ROOT, picture["alt_file"]), encoding="ascii") as source:
            return source.read()
    return picture.get("alt", "")


def anchor_position(axis, place):
    """<wp:positionH> or <wp:positionV> of a [relativeFrom, offset in points
    or an alignment word] pair."""
    relative, where = place
    inner = (f"<wp:align>{where}</wp:align>" if isinstance(where, str)
             else f"<wp:posOffset>{int(where * EMU_PER_POINT)}</wp:posOffset>")
    return f'<wp:position{axis} relativeFrom="{relative}">{inner}</wp:position{axis}>'


def picture_run(number, picture):
    """An inline picture, or one placed by its "anchor": {"h": [...], "v": [...]}
    (anchor_position) without text wrapping round it."""
    cx = picture["width_pt"] * EMU_PER_POINT
    cy = picture["height_pt"] * EMU_PER_POINT
    alt = quoteattr(alternative_text(picture))
    anchor = picture.get("anchor")
    if anchor:
        opening = ('<wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" '
                   f'relativeHeight="{number}" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
                   '<wp:simplePos x="0" y="0"/>' + anchor_position("H", anchor["h"])
                   + anchor_position("V", anchor["v"]) + f'<wp:extent cx="{cx}" cy="{cy}"/><wp:wrapNone/>')
        closing = "</wp:anchor>"
    else:
        opening = f'<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="{cx}" cy="{cy}"/>'
        closing = "</wp:inline>"
    return (
        '<w:r><w:drawing>' + opening +
        f'<wp:docPr id="{number}" name="Picture {number}" descr={alt}/>'
        '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
        f'<pic:pic><pic:nvPicPr><pic:cNvPr id="{number}" name="image{number}.png" descr={alt}/>'
        '<pic:cNvPicPr/></pic:nvPicPr>'
        f'<pic:blipFill><a:blip r:embed="rIdImage{number}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
        f'<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
        '</a:graphicData></a:graphic>' + closing + '</w:drawing></w:r>')


def write_word_package(path, body, size, namespaces, rels, members, defaults=""):
    """A .docx of the body's paragraphs on pages of the size, with the
    relationships and parts given."""
    body = body + [f'<w:sectPr><w:pgSz w:w="{size["width_twips"]}" w:h="{size["height_twips"]}"/>'
                   '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
                   'w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>']
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {namespaces}><w:body>'
                + "".join(body) + "</w:body></w:document>")
    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="png" ContentType="image/png"/>' + defaults +
        '<Override PartName="/word/document.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
        '</Types>')
    package_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="word/document.xml"/></Relationships>')
    document_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        + "".join(rels) + "</Relationships>")
    write_zip(path, [("[Content_Types].xml", content_types.encode()), ("_rels/.rels", package_rels.encode()),
                     ("word/document.xml", document.encode()),
                     ("word/_rels/document.xml.rels", document_rels.encode())] + members)


def text_document(path, shape):
    body = []
    rels = []
    media = []
    number = 0
    for index, page in enumerate(shape["pages"]):
        if index > 0:
            body.append('<w:p><w:r><w:br w:type="page"/></w:r></w:p>')
        # A page's pictures open its first paragraph.
        runs = []
        for picture in page.get("pictures", []):
            number += 1
            runs.append(picture_run(number, picture))
            rels.append(f'<Relationship Id="rIdImage{number}" Type="{IMAGE_REL}" Target="media/image{number}.png"/>')
            # Four pixels a point keeps the pictures small and sharp enough.
            width = picture.get("width_px", picture["width_pt"] // 4)
            height = picture.get("height_px", picture["height_pt"] // 4)
            media.append((f"word/media/image{number}.png", png(width, height, picture["colour"])))
        paragraphs = page.get("paragraphs", [])
        for index, paragraph in enumerate(paragraphs):
            lead = "".join(runs) if index == 0 else ""
            body.append(f"<w:p>{lead}<w:r><w:t>{escape(paragraph)}</w:t></w:r></w:p>")
        if not paragraphs and runs:
            body.append("<w:p>" + "".join(runs) + "</w:p>")
    write_word_package(path, body, shape["page"], W_NS, rels, media)


V_NS = ('xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"')
OLE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject"


def payload(part):
    """A part of a compound-file stream: text, "hex" bytes, a "file" of
    payloads/, or "fill" bytes up to a length ("to")."""
    if "text" in part:
        return part["text"].encode("ascii")
    if "hex" in part:
        return bytes.fromhex(part["hex"])
    if "file" in part:
        with open(os.path.join(HERE, "payloads", part["file"]), "rb") as source:
            return source.read()
    raise ValueError(f"unknown payload part {part}")


def stream_bytes(parts):
    """The stream's parts in order; a "pad_to" part pads with its byte so that
    the text of "before" in the next part starts at that offset."""
    data = b""
    for index, part in enumerate(parts):
        if "pad_to" in part:
            following = payload(parts[index + 1])
            at = following.index(part["before"].encode("ascii"))
            count = part["pad_to"] - len(data) - at
            if count < 0:
                raise ValueError("pad_to lies before the data")
            data += bytes([part["byte"]]) * count
        else:
            data += payload(part)
    return data


def comp_obj(user_type, prog_id):
    """A CompObj stream: header, user type, no clipboard format, program id."""
    def text(value):
        value = value.encode("ascii") + b"\0"
        return struct.pack("<I", len(value)) + value
    header = struct.pack("<HHI", 1, 0xFFFE, 0x0A03) + b"\xff" * 4 + bytes(16)
    return header + text(user_type) + struct.pack("<I", 0) + text(prog_id) + struct.pack("<I", 0x71B239F4) + bytes(12)


def compound_file(path, shape):
    """A compound file of the object's streams, in the order given."""
    import gi
    gi.require_version("Gsf", "1")
    from gi.repository import Gsf
    sink = Gsf.OutputStdio.new(path)
    ole = Gsf.OutfileMSOle.new(sink)
    streams = []
    if "comp_obj" in shape:
        streams.append(("\x01CompObj", comp_obj(*shape["comp_obj"])))
    for name, parts in shape["streams"]:
        streams.append((name.replace("\\1", "\x01"), stream_bytes(parts)))
    for name, data in streams:
        child = ole.new_child(name, False)
        child.write(data)
        child.close()
    ole.close()
    with open(path, "rb") as written:
        return written.read()


def object_run(number, shape):
    width = shape["width_pt"]
    height = shape["height_pt"]
    return (
        f'<w:r><w:object w:dxaOrig="{width * 20}" w:dyaOrig="{height * 20}">'
        f'<v:shape id="_x0000_i10{number:02d}" type="#_x0000_t75" style="width:{width}pt;height:{height}pt" o:ole="">'
        f'<v:imagedata r:id="rIdPreview{number}" o:title=""/></v:shape>'
        f'<o:OLEObject Type="Embed" ProgID="{shape["prog_id"]}" ShapeID="_x0000_i10{number:02d}" '
        f'DrawAspect="Content" ObjectID="_10000000{number:02d}" r:id="rIdOle{number}"/>'
        '</w:object></w:r>')


def object_document(path, shape, scratch):
    """One paragraph per embedded object, all on one page."""
    body = []
    rels = []
    members = []
    for number, item in enumerate(shape["objects"], start=1):
        body.append("<w:p>" + object_run(number, item) + "</w:p>")
        rels.append(f'<Relationship Id="rIdOle{number}" Type="{OLE_REL}" Target="embeddings/oleObject{number}.bin"/>')
        rels.append(f'<Relationship Id="rIdPreview{number}" Type="{IMAGE_REL}" Target="media/preview{number}.png"/>')
        ole = compound_file(os.path.join(scratch, f"oleObject{number}.bin"), item)
        members.append((f"word/embeddings/oleObject{number}.bin", ole))
        members.append((f"word/media/preview{number}.png", png(item["width_pt"] // 4, item["height_pt"] // 4,
                                                              [200, 200, 200])))
    write_word_package(path, body, shape["page"], W_NS + " " + V_NS, rels, members,
                       '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>')


OFFICE_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
             'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
             'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
             'xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" '
             'xmlns:xlink="http://www.w3.org/1999/xlink" '
             'xmlns:ooo="http://openoffice.org/2004/office" '
             'xmlns:dom="http://www.w3.org/2001/xml-events"')


def manifest(media_type, paths):
    entries = [f'<manifest:file-entry manifest:full-path="/" manifest:media-type="{media_type}"/>']
    entries += [f'<manifest:file-entry manifest:full-path="{p}" manifest:media-type="text/xml"/>' for p in paths]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
            'manifest:version="1.2">' + "".join(entries) + "</manifest:manifest>").encode()


def spreadsheet(path, shape):
    rows = "".join(
        "<table:table-row>" + "".join(
            f'<table:table-cell office:value-type="string"><text:p>{escape(cell)}</text:p></table:table-cell>'
            for cell in row) + "</table:table-row>"
        for row in shape["rows"])
    content = (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {OFFICE_NS} office:version="1.2">'
               f'<office:body><office:spreadsheet><table:table table:name={quoteattr(shape["table"])}>'
               f"{rows}</table:table></office:spreadsheet></office:body></office:document-content>")
    media_type = "application/vnd.oasis.opendocument.spreadsheet"
    write_zip(path, [("mimetype", media_type.encode()),
                     ("META-INF/manifest.xml", manifest(media_type, ["content.xml"])),
                     ("content.xml", content.encode())])


def macro_document(path, shape):
    script = shape["script"]
    target = escape(f"vnd.sun.star.script:{script}${shape['function']}?language=Python&location=document")
    content = (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {OFFICE_NS} office:version="1.2">'
               '<office:scripts><office:event-listeners>'
               f'<script:event-listener script:language="ooo:script" script:event-name="dom:load" '
               f'xlink:href="{target}" xlink:type="simple"/>'
               '</office:event-listeners></office:scripts>'
               f'<office:body><office:text><text:p>{escape(shape["paragraph"])}</text:p></office:text></office:body>'
               "</office:document-content>")
    code = "\n".join(shape["code"]) + "\n"
    media_type = "application/vnd.oasis.opendocument.text"
    entries = manifest(media_type, ["content.xml"]).decode().replace(
        "</manifest:manifest>",
        '<manifest:file-entry manifest:full-path="Scripts/python/'
        f'{script}" manifest:media-type=""/></manifest:manifest>')
    write_zip(path, [("mimetype", media_type.encode()), ("META-INF/manifest.xml", entries.encode()),
                     ("content.xml", content.encode()), (f"Scripts/python/{script}", code.encode())])


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(HERE, "documents.json"), encoding="utf-8") as source:
        shapes = json.load(source)
    for shape in shapes["text"]:
        text_document(os.path.join(out, shape["name"]), shape)
    for shape in shapes["spreadsheets"]:
        spreadsheet(os.path.join(out, shape["name"]), shape)
    for shape in shapes["macros"]:
        macro_document(os.path.join(out, shape["name"]), shape)
    with tempfile.TemporaryDirectory() as scratch:
        for shape in shapes.get("objects", []):
            object_document(os.path.join(out, shape["name"]), shape, scratch)
    for shape in shapes["pictures"]:
        with open(os.path.join(out, shape["name"]), "wb") as picture:
            picture.write(png(shape["width_px"], shape["height_px"], shape["colour"]))


if __name__ == "__main__":
    main()
