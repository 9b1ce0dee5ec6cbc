#!/usr/bin/env python3
"""Builds the template library's resources from their shared sources.

Every report stylesheet is written out complete and standalone (the analyser copies them one by
one into a web site's Xsl/ folder, where users may edit them and where the transform may read no
other file), but they are kept here as one skeleton per format, one library of named templates
per format and one table of per-report differences (xsl/reports.py).

Outputs, all in --out:
  Xsl/<Id>-htm.xsl, Xsl/<Id>-csv.xsl   the stylesheets, as the library serves them
  Charts/<Id>.tee                      the chart templates, copied from charts/
  lv2res_blob.bin                      every resource, one after another
  lv2res_resources.cpp                 the resource table and the blob embedded with .incbin
  csv_layouts.cpp                      the CSV stylesheets' records, for the native CSV writer
"""

import argparse
import hashlib
import importlib.util
import itertools
import pathlib
import re
import sys
import xml.dom.minidom

sys.dont_write_bytecode = True

# The filter links' prefix: exactly 46 characters ending in "?", the same text as the analyser's
# drop handler (OleDnd::kFilterLinkPrefix). Its host is reserved (.example) and never fetched.
FILTER_LINK_PREFIX = "https://links.lv.example/go/Lv2006-Filter.htm?"
MAKER_URL = "https://www.brindlesoftware.example/"
MAKER_LINE = ('Made with <a href="' + MAKER_URL + '" target="_blank" rel="noopener noreferrer">'
              'Brindle Software Logvane 2006</a>')
CRLF = "&#13;&#10;"


def fail(message):
    sys.stderr.write("generate.py: " + message + "\n")
    sys.exit(1)


def xml_text(text):
    """Literal text for a stylesheet body."""
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


# ---------------------------------------------------------------------------------------------
# Named templates: each page gets the templates it calls, transitively, and no others.

TEMPLATE_RE = re.compile(r'<xsl:template name="([A-Za-z0-9]+)">.*?</xsl:template>', re.S)
CALL_RE = re.compile(r'<xsl:call-template name="([A-Za-z0-9]+)"')


def load_named_templates(path):
    text = path.read_text(encoding="ascii")
    templates = {m.group(1): m.group(0) for m in TEMPLATE_RE.finditer(text)}
    if not templates:
        fail(f"no named templates in {path}")
    return templates


def named_templates_for(body, library):
    wanted, pending = [], CALL_RE.findall(body)
    while pending:
        name = pending.pop(0)
        if name in wanted:
            continue
        if name not in library:
            fail(f"call of unknown named template '{name}'")
        wanted.append(name)
        pending.extend(CALL_RE.findall(library[name]))
    return "\n\n".join(library[name] for name in sorted(wanted))


class Field(str):
    """A CSV field's stylesheet text that also says what the field writes, for the analyser's
    native CSV writer (csv_layouts.cpp): its kind, the path it reads and, for a percentage, the
    name of its total. A call of a named template is a field of the template's name."""

    def __new__(cls, text, kind, arg="", total=""):
        field = super().__new__(cls, text)
        field.kind, field.arg, field.total = kind, arg, total
        return field


def call(name, **params):
    inner = "".join(f'<xsl:with-param name="{k}" select="{v}"/>' for k, v in params.items())
    return Field(f'<xsl:call-template name="{name}">{inner}</xsl:call-template>', name,
                 next(iter(params.values()), ""))


# ---------------------------------------------------------------------------------------------
# Columns of an HTML report table. A column knows its heading, its cell for one row (the row is
# the context node), and its cells in the sub-total ("sub") and grand-total ("grand") rows.

TOTALS = "$ReportTotals/"


class Col:
    def __init__(self, header, cls, cell, sub=None, grand=None, tip="", rank=False, label=False):
        self.header, self.cls, self.cell = header, cls, cell
        self.sub, self.grand, self.tip = sub, grand, tip
        self.rank, self.label = rank, label


def td(content, cls="numsctr"):
    return f'<td class="{cls}">{content}</td>'


def rank(header="Rank"):
    return Col(header, "headtitles2", call("RankCell", Index="@Index"), rank=True,
               tip="The position of the row when the rows are ordered as the report orders them.")


def noun_of(header):
    """"# of Page Views" -> "page views"; "# Visits" -> "visits"; other headings unchanged."""
    for prefix in ("# of ", "% of ", "# "):
        if header.startswith(prefix):
            return header[len(prefix):].lower()
    return header.lower()


def count(header, attr, total=None, tip=None):
    total = total or attr
    return Col(header, "headtitles2", td(call("Count", Value="@" + attr)),
               sub=td(call("Count", Value=f"sum($Rows/@{attr})"), "numstotl"),
               grand=td(call("Count", Value=TOTALS + total), "numstotl"),
               tip=tip or f"The number of {noun_of(header)} of the row.")


def pct(header, attr, total=None, tip=None):
    total = total or attr
    return Col(header, "headtitles2",
               td(call("PrettyPercent", Top="@" + attr, Bottom=TOTALS + total)),
               sub=td(call("PrettyPercent", Top=f"sum($Rows/@{attr})", Bottom=TOTALS + total,
                           FmtStr="'#,##0.0'", DivZeroStr="'0.0'"), "numstotl"),
               grand=td("100.0%", "numstotl"),
               tip=tip or f"The row's share of {noun_of(header)}, in percent.")


def rowpct(header, attr, of_attr, tip):
    return Col(header, "headtitles2",
               td(call("PrettyPercent", Top="@" + attr, Bottom="@" + of_attr)),
               sub=td(call("PrettyPercent", Top=f"sum($Rows/@{attr})", Bottom=f"sum($Rows/@{of_attr})",
                           FmtStr="'#,##0.0'", DivZeroStr="'0.0'"), "numstotl"),
               grand=td(call("PrettyPercent", Top=TOTALS + attr, Bottom=TOTALS + of_attr,
                             FmtStr="'#,##0.0'", DivZeroStr="'0.0'"), "numstotl"),
               tip=tip)


def received_pct(header, attr="BytesReceived"):
    return Col(header, "headtitles2", td(call("PrettyBytes", BytesReceived="@" + attr)),
               sub=td(call("PrettyPercent", Top=f"sum($Rows/@{attr})", Bottom=TOTALS + attr,
                           FmtStr="'#,##0.0'", DivZeroStr="'0.0'"), "numstotl"),
               # The logs record no bytes received: then the total is no share of anything.
               grand=td(call("PrettyPercent", Top=TOTALS + attr, Bottom=TOTALS + attr,
                             FmtStr="'#,##0.0'", DivZeroStr="'0.0'"), "numstotl"),
               tip="The row's share of all bytes received, in percent.")


def bytes_(header, attr, total=None, tip=None):
    total = total or attr
    return Col(header, "headtitles2", td(call("BytesDisplay", TempBytes="@" + attr)),
               sub=td(call("BytesDisplay", TempBytes=f"sum($Rows/@{attr})"), "numstotl"),
               grand=td(call("BytesDisplay", TempBytes=TOTALS + total), "numstotl"),
               tip=tip or "The number of bytes, shown in B, KB, MB, GB, TB or PB.")


def hms(header, attr, tip):
    return Col(header, "headtitles2", td(call("SecondsToHhmmss", Seconds="@" + attr)),
               sub=td("", "numstotl"), grand=td("", "numstotl"), tip=tip)


def text(header, body, tip, cls="url", head_cls="headtitles3"):
    return Col(header, head_cls, td(body, cls), label=True, tip=tip)


def links(*pairs):
    """Filter links: (kind, XPath of the value) pairs."""
    return "".join(call("FilterLink", Kind=str(kind), Value=value) for kind, value in pairs)


def site_url(uri="Uri2", kinds=(8,)):
    return links(*[(k, uri + "/Raw") for k in kinds]) + call("SiteUrl", Raw=uri + "/Raw", Split=uri + "/Split")


def referrer(uri="Uri2", kinds=(18, 102)):
    return links(*[(k, uri + "/Raw") for k in kinds]) + call("PrettyReferrer2", UrlRaw=uri + "/Raw", UrlSplit=uri + "/Split")


# Two labels only: the rows shown summed, and the report's own totals (or every row summed).
SHOWN_TOTALS = "Totals for results above:"
ALL_TOTALS = "Totals:"
TOTALS_KINDS = {
    "A": [("sub", SHOWN_TOTALS), ("grand", ALL_TOTALS)],
    "B": [("sub", SHOWN_TOTALS)],
    "C": [("grand", ALL_TOTALS)],
    "Csum": [("sub", ALL_TOTALS)],
    "-": [],
}


def totals_rows(cols, kind):
    rows = []
    for which, label in TOTALS_KINDS[kind]:
        cells, labelled = [], False
        for col in cols:
            if col.rank:
                cells.append('<td class="rankother"></td>')
            elif not labelled and (col.label or not any(c.rank for c in cols)):
                cells.append(td(xml_text(label), "numstotl totlabel"))
                labelled = True
            else:
                snippet = col.sub if which == "sub" else col.grand
                cells.append(snippet if snippet else td("", "numstotl"))
        rows.append('<tr class="totals">' + "".join(cells) + "</tr>")
    return "\n".join(rows)


def header_row(cols):
    return "<tr>" + "".join(f'<td class="{c.cls}">{xml_text(c.header)}</td>' for c in cols) + "</tr>"


def data_table(caption, cols, body, note=""):
    """The report table: caption row with the help icon, date range, headings and body."""
    ncols = len(cols)
    return f"""<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">{xml_text(caption)}</td><xsl:if test="$IncludeDynamic = 1"><td class="help" align="right"><a href="#tips"><img src="CommonFiles/help.gif" width="21" height="25" border="0" alt="Tips for using this report"/></a></td></xsl:if></tr>
<tr><td colspan="2">
<table width="700" border="0" cellspacing="0" cellpadding="3">
<xsl:attribute name="class">data<xsl:if test="$HighlightRows = 1 and $IncludeDynamic = 1"> highlight</xsl:if></xsl:attribute>
<thead>
<tr class="daterange"><td colspan="{ncols}">Date range analyzed: <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@FirstDate"/> - <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@LastDate"/></td></tr>
{header_row(cols)}
</thead>
<tbody>
{body}
</tbody>
</table>
</td></tr>
</table>
{note}"""


def flat_table(report):
    cols = report["cols"]
    rows = report.get("rows", "/ReportInfo/Results/Result[@Index &lt; $RowsCount + 1]")
    body = f"""<xsl:variable name="Rows" select="{rows}"/>
<xsl:for-each select="$Rows">
<tr>{"".join(c.cell for c in cols)}</tr>
</xsl:for-each>
{totals_rows(cols, report["totals"])}"""
    return data_table(report.get("caption", report["heading"]), cols, body, report.get("note", ""))


def nested_table(report):
    """Two-level reports: every outer row is followed by the rows of its inner list."""
    cols, inner = report["cols"], report["inner_cells"]
    rows = report.get("rows", "/ReportInfo/Results/Result[@Index &lt; $RowsCount + 1]")
    body = f"""<xsl:variable name="Rows" select="{rows}"/>
<xsl:for-each select="$Rows">
<tr class="outer">{"".join(c.cell for c in cols)}</tr>
<xsl:for-each select="{report["inner"]}">
<tr class="inner">{"".join(inner)}</tr>
</xsl:for-each>
</xsl:for-each>
{totals_rows(cols, report.get("totals", "-"))}"""
    return data_table(report.get("caption", report["heading"]), cols, body, report.get("note", ""))


# ---------------------------------------------------------------------------------------------
# Page assembly.

def chart_block(report):
    image = report.get("chart_image")
    if not image:
        return ""
    alt = xml_text(report.get("title", report["heading"]))
    return (f'<xsl:if test="$IncludeChart = 1"><div class="chart"><img src="{image}" width="700" '
            f'height="525" alt="{alt}"/></div><br/><br/></xsl:if>')


def tips_block(report):
    using = report.get("using", "Each row of the table is one item of the report; the items that "
                       "were seen most come first. In the analyser, drag a filter icon onto the "
                       "New Report Set view to make a filter from the row's value.")
    parts = ['<div class="TipHeader">Using This Report</div>', f"<p>{xml_text(using)}</p>",
             '<div class="TipHeader">Description of Columns</div>']
    for header, tip in report.get("tips") or [(c.header, c.tip) for c in report.get("cols", [])]:
        if tip:
            parts.append(f"<p><b>{xml_text(header)}</b>: {xml_text(tip)}</p>")
    return "\n".join(parts)


def footer_block(report, groups):
    group_name, members = groups[report["group"]]
    out = []
    if not report.get("hide_group_name"):
        out.append(f"<b>{xml_text(group_name)}</b><br/>")
    out.append(' <span class="colon">::</span> '.join(
        f'<a href="{rid}.htm">{xml_text(title)}</a>' for rid, title in members))
    out.append('<br/>Report created at: <xsl:value-of select="/ReportInfo/General/CreateDate/@DateTime"/>')
    out.append(f"<br/>{MAKER_LINE}")
    return "\n".join(out)


def fill(skeleton, tokens):
    for key, value in tokens.items():
        skeleton = skeleton.replace("@@" + key + "@@", value)
    left = re.findall(r"@@[A-Z_]+@@", skeleton)
    if left:
        fail("unfilled tokens " + ", ".join(sorted(set(left))))
    return skeleton


def html_stylesheet(report, src, skeleton, library, groups):
    if "body_file" in report:
        tables = (src / "pages" / report["body_file"]).read_text(encoding="ascii")
    elif "inner" in report:
        tables = nested_table(report)
    else:
        tables = flat_table(report)
    tips = tips_block(report)
    footer = footer_block(report, groups)
    tokens = {
        "XSL_VERSION": report.get("xsl_version", "2006-06-16-1"),
        "ROWS_COUNT": str(report.get("rows_count", 25)),
        "FILTER_LINK_PREFIX": FILTER_LINK_PREFIX,
        "MAKER_URL": MAKER_URL,
        "PAGE_TITLE": xml_text(report.get("title", report["heading"])),
        "HEADING": xml_text(report["heading"]),
        "DESCRIPTION": xml_text(report["description"]),
        "CHART": chart_block(report),
        "REPORT_TABLES": tables,
        "TIPS": tips,
        "FOOTER": footer,
    }
    body = fill(skeleton.replace("@@NAMED_TEMPLATES@@", ""), dict(tokens))
    tokens["NAMED_TEMPLATES"] = named_templates_for(body, library)
    return fill(skeleton, tokens)


def special_page(path, library):
    page = path.read_text(encoding="ascii")
    tokens = {"FILTER_LINK_PREFIX": FILTER_LINK_PREFIX, "MAKER_URL": MAKER_URL, "MAKER_LINE": MAKER_LINE}
    body = fill(page.replace("@@NAMED_TEMPLATES@@", ""), tokens)
    tokens["NAMED_TEMPLATES"] = named_templates_for(body, library)
    return fill(page, tokens)


# ---------------------------------------------------------------------------------------------
# CSV stylesheets. A field is a small XSLT snippet; records end with CR LF (RFC 4180).

# A field's own variable: each stands for a name of its own in the stylesheet (Field1, Field2...),
# since a variable may not hide another one that is in scope, as an outer row's is in its inner rows.
CSV_FIELD = "@@CSV_FIELD@@"


# The totals of the percentage fields (P of xsl/reports.py): PCT_TOTAL<name> holds number() of
# Totals/<name>, PCT_NO_TOTAL<name> whether that is no number other than zero (the field then
# shows 0.0%). Declared once per stylesheet, for the totals its fields use.
PCT_TOTAL = "PctTotal_"
PCT_NO_TOTAL = "PctNoTotal_"
PCT_TOTAL_USE = re.compile(r"\$(?:" + PCT_TOTAL + "|" + PCT_NO_TOTAL + r")([A-Za-z0-9]+)")


def pct_totals(body):
    names = sorted(set(PCT_TOTAL_USE.findall(body)))
    return "".join(
        f'<xsl:variable name="{PCT_TOTAL}{n}" select="number($ReportTotals/{n})"/>\n'
        f'<xsl:variable name="{PCT_NO_TOTAL}{n}" select="not(${PCT_TOTAL}{n} &gt; 0 or ${PCT_TOTAL}{n} &lt; 0)"/>\n'
        for n in names)


FIELD_VARIABLE = re.compile(r'<xsl:variable name="[^"]*" select="[^"]*"/>')


def csv_record(fields):
    # The fields' variables go first, so that the literal texts around a field still become one.
    bound = "".join(v for field in fields for v in FIELD_VARIABLE.findall(field))
    bare = [FIELD_VARIABLE.sub("", field) for field in fields]
    return bound + '<xsl:text>,</xsl:text>'.join(bare) + f"<xsl:text>{CRLF}</xsl:text>"


def csv_stylesheet(report, skeleton, library):
    csv = report["csv"]
    names = (f"Field{n}" for n in itertools.count(1))
    levels = [(select, [f.replace(CSV_FIELD, next(names)) if CSV_FIELD in f else f for f in fields])
              for select, fields in csv["levels"]]
    outer_select, outer_fields = levels[0]
    inner = ""
    if len(levels) > 1:
        inner_select, inner_fields = levels[1]
        inner = f'<xsl:for-each select="{inner_select}">{csv_record(inner_fields)}</xsl:for-each>'
    body = (f'<xsl:for-each select="{outer_select}">{csv_record(outer_fields)}\n{inner}\n</xsl:for-each>')
    tokens = {
        "ENCODING": ' encoding="iso-8859-1"' if csv.get("latin1") else "",
        "HEADER": xml_text(csv["header"]),
        "RECORDS": body,
        "PCT_TOTALS": pct_totals(body),
    }
    text = fill(skeleton.replace("@@NAMED_TEMPLATES@@", ""), dict(tokens))
    tokens["NAMED_TEMPLATES"] = named_templates_for(text, library)
    # Neighbouring literal texts become one: each instruction costs, once per record.
    return mark_rows_apart(fill(skeleton, tokens).replace("</xsl:text><xsl:text>", ""))


# Every CSV stylesheet writes its header (when IncludeHeader is 1) and then, for each row of
# Results in order, records that depend on that row, General, Totals and the parameters only. The
# mark says so, so that the analyser may render a large document's rows in parts at once and join
# the parts (IncludeHeader 0 for all but the first). Its number, the FNV-1a digest (64 bits) of
# the file without the mark's line, tells the analyser the file is still as written here: a
# stylesheet the user edited is rendered whole. analyser/reports/xsl_transform.cpp reads it. Such a
# stylesheet never reads a row's Split element (an address as split for display): the analyser
# leaves those out of the parts it renders so (XslLib::kNeverReadApart).
ROWS_APART_MARK = "<!-- Rows apart {digest}: each row's records depend on that row alone. -->\n"
OUTPUT_LINE = '<xsl:output method="text" encoding="UTF-8"/>\n'


def fnv1a64(data):
    digest = 0xCBF29CE484222325
    for byte in data:
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return digest


def mark_rows_apart(text):
    if text.count(OUTPUT_LINE) != 1:
        fail("a CSV stylesheet without its one output line")
    if "Split" in text:
        fail("a CSV stylesheet that reads a Split element")
    mark = ROWS_APART_MARK.format(digest=f"{fnv1a64(text.encode('ascii')):016x}")
    return text.replace(OUTPUT_LINE, OUTPUT_LINE + mark)


# The CSV stylesheets' layouts for the analyser's native CSV writer (analyser/reports/csv_writer.h):
# what each record of a marked stylesheet writes, field by field, keyed by the stylesheet's
# rows-apart digest, so that the analyser writes a stylesheet's CSV without libxslt only when the
# stylesheet it was given is exactly the one generated here. Every CSV field must be a Field of a
# kind the writer knows; a new kind stops the build until the writer learns it.
NATIVE_KINDS = {
    "Literal": "kLiteral", "Number": "kNumber", "Text": "kText", "Percent": "kPercent",
    "Bytes": "kBytes", "SecondsToHhmmss": "kSecondsToHhmmss", "QuotedDayName": "kQuotedDayName",
    "HourOfDay": "kHourOfDay", "ContentType": "kContentType", "QuotedErrorCode": "kQuotedErrorCode",
    "AvgVisitSeconds": "kAvgVisitSeconds", "AvgVisitDisplay": "kAvgVisitDisplay",
}
ROWS_COUNT_LIMIT = "[@Index &lt; $RowsCount + 1]"
NATIVE_PATH = re.compile(r"^(\.\.|\.|@?[A-Za-z][A-Za-z0-9]*)(/(\.\.|\.|@?[A-Za-z][A-Za-z0-9]*))*$")
DIGEST = re.compile(r"<!-- Rows apart ([0-9a-f]{16}):")


def cpp_text(text):
    if any(ord(c) < 32 or ord(c) > 126 for c in text):
        fail(f"a CSV layout text that is not printable ASCII: {text!r}")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def native_level(rid, select, fields):
    limited = select.endswith(ROWS_COUNT_LIMIT)
    path = select[:-len(ROWS_COUNT_LIMIT)] if limited else select
    if not NATIVE_PATH.match(path.removeprefix("/")):
        fail(f"{rid}: a CSV row selection the native writer cannot follow: {select}")
    rows = []
    for field in fields:
        kind = NATIVE_KINDS.get(getattr(field, "kind", None))
        if kind is None:
            fail(f"{rid}: a CSV field the native writer does not know: {field[:60]}")
        if field.kind != "Literal" and not NATIVE_PATH.match(field.arg):
            fail(f"{rid}: a CSV field path the native writer cannot follow: {field.arg}")
        rows.append(f"{{.kind = CsvFieldKind::{kind}, .arg = {cpp_text(field.arg)}, "
                    f".total = {cpp_text(field.total)}}}")
    return path, limited, rows


def csv_layouts_cpp(layouts):
    arrays, entries, by_digest = [], [], {}
    for rid, report, text in layouts:
        digest = DIGEST.search(text).group(1)
        # The analyser finds a layout by its stylesheet's digest: stylesheets of the same text
        # (several content reports) must have the same records.
        if by_digest.setdefault(digest, report["csv"]) != report["csv"]:
            fail(f"{rid}: a CSV stylesheet of another report's text with other records")
        levels = []
        for n, (select, fields) in enumerate(report["csv"]["levels"]):
            path, limited, rows = native_level(rid, select, fields)
            name = f"k{rid}Level{n}"
            arrays.append(f"constexpr CsvField {name}[] = {{\n    " + ",\n    ".join(rows) + "};")
            levels.append(f"{{.select = {cpp_text(path)}, .within_rows_count = {str(limited).lower()}, "
                          f".fields = {name}}}")
        if len(levels) > 2:
            fail(f"{rid}: more than two levels of CSV records")
        inner = f", .inner = {levels[1]}" if len(levels) > 1 else ", .inner = {}"
        entries.append(f"    {{.report_id = {cpp_text(rid)}, .digest = 0x{digest}ULL, "
                       f".header = {cpp_text(report['csv']['header'])},\n     .outer = {levels[0]}{inner}}},")
    return f"""// Generated by templates/gen/generate.py; do not edit.
#include "templates/csv_layouts.h"

namespace lv2res {{
namespace {{
{chr(10).join(arrays)}

const CsvLayout kLayouts[] = {{
{chr(10).join(entries)}
}};
}}  // namespace

std::span<const CsvLayout> csv_layouts() {{
    return kLayouts;
}}
}}  // namespace lv2res
"""


# ---------------------------------------------------------------------------------------------
# Resource blob and table.

def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("ascii")
    if path.exists() and path.read_bytes() == data:
        return
    path.write_bytes(data)


def write(path, data):
    """Always writes, so the build sees the outputs as newer than their inputs."""
    path.write_bytes(data.encode("ascii") if isinstance(data, str) else data)


def write_resources(out, resources):
    names = sorted(resources)
    blob, rows, offset = bytearray(), [], 0
    for name in names:
        data = resources[name]
        rows.append(f'    {{"{name}", {offset}u, {len(data)}u}},')
        blob += data
        offset += len(data)
    blob_path = out / "lv2res_blob.bin"
    write(blob_path, bytes(blob))
    quoted = str(blob_path.resolve()).replace("\\", "\\\\").replace('"', '\\"')
    # The digest makes this file's text change whenever the blob does, so a compiler cache never
    # hands back an object that embeds an older blob.
    digest = hashlib.sha256(bytes(blob)).hexdigest()
    cpp = f"""// Generated by templates/gen/generate.py; do not edit.
#include "templates/resource_table.h"

// Every resource, one after another, embedded from the generated blob file.
asm("# blob sha256 {digest}\\n"
    ".section .rodata\\n"
    ".balign 16\\n"
    ".hidden lv2res_blob\\n"
    ".globl lv2res_blob\\n"
    "lv2res_blob:\\n"
    ".incbin \\"{quoted}\\"\\n"
    ".byte 0\\n"
    ".previous\\n");

extern "C" const unsigned char lv2res_blob[];

namespace lv2res {{
namespace {{
// Sorted by name; names are stored in capitals.
const ResourceEntry kEntries[] = {{
{chr(10).join(rows)}
}};
}}  // namespace

ResourceTable builtin_resources() {{
    return ResourceTable({{kEntries, sizeof kEntries / sizeof kEntries[0]}}, lv2res_blob, {offset}u);
}}
}}  // namespace lv2res
"""
    write(out / "lv2res_resources.cpp", cpp)


def load_reports(src):
    spec = importlib.util.spec_from_file_location("reports", src / "reports.py")
    module = importlib.util.module_from_spec(spec)
    sys.modules["generate"] = sys.modules[__name__]
    spec.loader.exec_module(module)
    return module


def check_xml(name, text):
    try:
        xml.dom.minidom.parseString(text.encode("ascii"))
    except Exception as error:  # noqa: BLE001 - any parse error stops the build
        fail(f"{name} is not well-formed XML: {error}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True, type=pathlib.Path, help="templates/ folder")
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    if len(FILTER_LINK_PREFIX) != 46 or not FILTER_LINK_PREFIX.endswith("?"):
        fail("the filter-link prefix must be 46 characters ending in '?'")
    xsl_src = args.src / "xsl"
    (args.out / "Xsl").mkdir(parents=True, exist_ok=True)
    (args.out / "Charts").mkdir(parents=True, exist_ok=True)

    reports = load_reports(xsl_src)
    html_library = load_named_templates(xsl_src / "named-htm.xsl")
    csv_library = load_named_templates(xsl_src / "named-csv.xsl")
    html_skeleton = (xsl_src / "skeleton-htm.xsl").read_text(encoding="ascii")
    csv_skeleton = (xsl_src / "skeleton-csv.xsl").read_text(encoding="ascii")

    stylesheets = {}
    layouts = []
    for report in reports.REPORTS:
        rid = report["id"]
        stylesheets[f"{rid}-htm.xsl"] = html_stylesheet(report, xsl_src, html_skeleton, html_library, reports.GROUPS)
        if "csv" in report:
            stylesheets[f"{rid}-csv.xsl"] = csv_stylesheet(report, csv_skeleton, csv_library)
            layouts.append((rid, report, stylesheets[f"{rid}-csv.xsl"]))
    write(args.out / "csv_layouts.cpp", csv_layouts_cpp(layouts))
    for page in ("NoData-htm.xsl", "Reports-htm.xsl"):
        stylesheets[page] = special_page(xsl_src / "pages" / page, html_library)

    resources = {}
    for name, text in stylesheets.items():
        check_xml(name, text)
        write_if_changed(args.out / "Xsl" / name, text)
        resources[name.upper()] = text.encode("ascii")
    for chart in sorted((args.src / "charts").glob("*.tee")):
        data = chart.read_bytes()
        write_if_changed(args.out / "Charts" / chart.name, data)
        resources[chart.name.upper()] = data
    write_resources(args.out, resources)


if __name__ == "__main__":
    main()
