#pragma once
// Readers that are not ours, for what Save As writes: Python's csv, html.parser, json and zipfile
// modules and a Python reader of PostgreSQL's text format. Each prints what it read as JSON.
#include "export_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace readers {

// Every row, fields as texts.
inline const char* const kCsvReader = R"py(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)py";

// PostgreSQL's COPY text format: tab-separated, \N for NULL, backslash escapes.
inline const char* const kTabReader = R"py(
import json, re, sys
data = open(sys.argv[1], 'rb').read().decode('utf-8')
assert data.endswith('\n')
escapes = {'\\': '\\', 't': '\t', 'n': '\n', 'r': '\r', 'b': '\b', 'f': '\f', 'v': '\v'}
def field(text):
    return None if text == '\\N' else re.sub(r'\\(.)', lambda m: escapes[m.group(1)], text)
print(json.dumps([[field(f) for f in line.split('\t')] for line in data[:-1].split('\n')]))
)py";

// Every row, a table cell of class "null" as null.
inline const char* const kHtmlReader = R"py(
import json, sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr':
            self.rows.append([])
        elif tag in ('td', 'th'):
            self.cell = [] if dict(attrs).get('class') != 'null' else None
            self.rows[-1].append(self.cell)
    def handle_endtag(self, tag):
        if tag in ('td', 'th'):
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)
parser = Cells()
parser.feed(open(sys.argv[1], encoding='utf-8').read())
print(json.dumps([[None if c is None else ''.join(c) for c in row] for row in parser.rows]))
)py";

// Keeps numbers as the text the file holds and objects as ordered key/value pairs.
inline const char* const kJsonReader = R"py(
import json, sys
def number(text): return ['number', text]
def value(v):
    if v is None or isinstance(v, list): return v
    return ['bool', v] if isinstance(v, bool) else ['string', v]
rows = json.load(open(sys.argv[1], encoding='utf-8'), parse_int=number, parse_float=number,
                 object_pairs_hook=lambda pairs: [[k, value(v)] for k, v in pairs])
print(json.dumps(rows))
)py";

// Every cell of the first sheet: [type, value, number format, bold].
inline const char* const kXlsxReader = R"py(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
book = zipfile.ZipFile(sys.argv[1])
def text(node):
    raw = ''.join(t.text or '' for t in node.iter(m + 't'))
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda g: chr(int(g.group(1), 16)), raw)
shared = []
if 'xl/sharedStrings.xml' in book.namelist():
    shared = [text(si) for si in ET.fromstring(book.read('xl/sharedStrings.xml')).findall(m + 'si')]
styles = ET.fromstring(book.read('xl/styles.xml'))
codes = {f.get('numFmtId'): f.get('formatCode') for f in styles.iter(m + 'numFmt')}
xfs = styles.find(m + 'cellXfs').findall(m + 'xf')
fonts = styles.find(m + 'fonts').findall(m + 'font')
cells = {}
for c in ET.fromstring(book.read('xl/worksheets/sheet1.xml')).iter(m + 'c'):
    kind, xf = c.get('t', 'n'), xfs[int(c.get('s', '0'))]
    if kind == 's':
        kind, v = 'str', shared[int(c.find(m + 'v').text)]
    elif kind == 'inlineStr':
        kind, v = 'str', text(c.find(m + 'is'))
    else:
        v = c.find(m + 'v').text if c.find(m + 'v') is not None else None
    bold = fonts[int(xf.get('fontId', '0'))].find(m + 'b') is not None
    cells[c.get('r')] = [kind, v, codes.get(xf.get('numFmtId'), ''), bold]
print(json.dumps(cells))
)py";

// What a table reader should find in a file of rows: a header row (the column names, or the
// headings), then every row's texts, NULL as null.
enum class Header { Names, Headings };
inline QJsonArray expectedTable(const grid::RowSource& rows, Header header, const QJsonValue& null)
{
    QJsonArray all;
    QJsonArray first;
    for (int column = 0; column < rows.columnCount(); ++column)
        first.append(header == Header::Names ? rows.columnName(column) : rows.columnHeading(column));
    all.append(first);
    for (qint64 row = 0; row < rows.heldRowCount(); ++row) {
        QJsonArray values;
        for (int column = 0; column < rows.columnCount(); ++column)
            values.append(rows.isNull(row, column) ? null : QJsonValue(rows.text(row, column)));
        all.append(values);
    }
    return all;
}

// What a reader script printed for the file at path.
inline QJsonDocument read(const char* script, const QString& path)
{
    return QJsonDocument::fromJson(runPython(QString::fromUtf8(script), { path }));
}

}  // namespace readers
