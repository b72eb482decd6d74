#!/usr/bin/python3
"""Writes the office documents of the unoplugin tests from documents.json.

Text documents become .docx files (pages split by page breaks, inline PNG
pictures with their size and alternative text), spreadsheets .ods files
under the name given, macro documents .odt files whose Python function
runs when the document is loaded (event names are qualified names, so the
"dom" prefix is declared), and pictures plain PNG files. Only the standard
library is used, and the output is the same on every run (fixed zip time
stamps).

    /usr/bin/python3 make_office_fixtures.py [output folder]
"""
import json
import os
import struct
import sys
import zipfile
import zlib
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "..", "tests", "data", "plugins", "officeuno")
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


def picture_run(number, picture):
    cx = picture["width_pt"] * EMU_PER_POINT
    cy = picture["height_pt"] * EMU_PER_POINT
    alt = quoteattr(picture["alt"])
    return (
        '<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
        f'<wp:extent cx="{cx}" cy="{cy}"/>'
        f'<wp:docPr id="{number}" name="Picture {number}" descr={alt}/>'
        '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
        f'<pic:pic><pic:nvPicPr><pic:cNvPr id="{number}" name="image{number}.png" descr={alt}/>'
        '<pic:cNvPicPr/></pic:nvPicPr>'
        f'<pic:blipFill><a:blip r:embed="rIdImage{number}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
        f'<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
        '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>')


def text_document(path, shape):
    body = []
    rels = []
    media = []
    number = 0
    for index, page in enumerate(shape["pages"]):
        if index > 0:
            body.append('<w:p><w:r><w:br w:type="page"/></w:r></w:p>')
        for paragraph in page.get("paragraphs", []):
            body.append(f"<w:p><w:r><w:t>{escape(paragraph)}</w:t></w:r></w:p>")
        for picture in page.get("pictures", []):
            number += 1
            body.append("<w:p>" + picture_run(number, picture) + "</w:p>")
            rels.append(f'<Relationship Id="rIdImage{number}" Type="{IMAGE_REL}" Target="media/image{number}.png"/>')
            # Four pixels a point keeps the pictures small and sharp enough.
            media.append((f"word/media/image{number}.png",
                          png(picture["width_pt"] // 4, picture["height_pt"] // 4, picture["colour"])))
    size = shape["page"]
    body.append(f'<w:sectPr><w:pgSz w:w="{size["width_twips"]}" w:h="{size["height_twips"]}"/>'
                '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
                'w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {W_NS}><w:body>'
                + "".join(body) + "</w:body></w:document>")
    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="png" ContentType="image/png"/>'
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
                     ("word/_rels/document.xml.rels", document_rels.encode())] + media)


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
    for shape in shapes["pictures"]:
        with open(os.path.join(out, shape["name"]), "wb") as picture:
            picture.write(png(shape["width_px"], shape["height_px"], shape["colour"]))


if __name__ == "__main__":
    main()
