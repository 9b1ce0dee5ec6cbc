"""Per-report differences of the report stylesheets: one row per report id.

Read by gen/generate.py, which fills the shared skeletons with these rows. A row holds:
  id, heading, title (page title when it differs), description, group (footer), chart_image,
  xsl_version, rows_count (default of RowsCount), the HTML table (cols, totals kind, rows selection,
  or inner/inner_cells for two-level reports, or body_file for a hand-made page body) and csv
  (header line and record fields, per level).
Totals kinds: A the shown rows' totals and the report's, B the shown rows' totals, C the report's
totals, Csum every shown row summed (a report that shows all its rows), "-" none. The labels are
"Totals for results above:" for the shown rows and "Totals:" for the report.
"""

from generate import (CSV_FIELD, PCT_NO_TOTAL, PCT_TOTAL, Col, Field, bytes_, call, count, hms, links, pct,
                      rank, received_pct, referrer, rowpct, site_url, text, td, xml_text)

NEW = "2006-06-30-1"
T = "$ReportTotals/"
RESULTS = "/ReportInfo/Results/Result"


# --- CSV fields --------------------------------------------------------------------------------
# A number and a text field are written out in place rather than through the named templates Num
# and CsvText (named-csv.xsl), with the same result: a template call costs more than the field
# itself, and a report with a million rows makes millions of them.
def N(x):
    """Num: the number as stored, 0 when it is not one (NaN is the one number unequal to itself)."""
    return Field(f'<xsl:choose><xsl:when test="number({x}) = number({x})"><xsl:value-of select="{x}"/>'
                 f'</xsl:when><xsl:otherwise>0</xsl:otherwise></xsl:choose>', "Number", x)


def S(x):
    """CsvText: between double quotes, inner ones doubled, a formula-like value after an apostrophe.
    The text is found once, into a variable of the record's own (CSV_FIELD, numbered by the
    generator): found for each of its four uses, it costs a good part of a large report's time."""
    v = f"${CSV_FIELD}"
    return Field(f'<xsl:variable name="{CSV_FIELD}" select="string({x})"/><xsl:text>"</xsl:text>'
            f'<xsl:if test="contains(\'=+-@&#9;&#13;\', substring({v}, 1, 1)) and string-length({v}) &gt; 0'
            f' and {v} != \'-\' and string(number({v})) = \'NaN\'"><xsl:text>\'</xsl:text></xsl:if>'
            f'<xsl:choose><xsl:when test="contains({v}, \'&quot;\')">'
            f'{call("CsvDoubleQuotes", Text=v)}</xsl:when>'
            f'<xsl:otherwise><xsl:value-of select="{v}"/></xsl:otherwise></xsl:choose>'
            '<xsl:text>"</xsl:text>', "Text", x)


def L(value):
    return Field(f'<xsl:text>"{xml_text(value)}"</xsl:text>', "Literal", f'"{value}"')


def R(value):
    return Field(f"<xsl:text>{xml_text(value)}</xsl:text>", "Literal", value)


def P(attr, total=None):
    """Pct, in place: the row's share of the total in percent with one decimal and "%"; 0.0% for
    a total that is zero, missing or not a number, or a value that is not one. The total and
    whether it is one are found once per document (PCT_TOTAL, global variables the generator
    declares): read from the Totals element for every row, they cost a good part of the field."""
    top, bottom, none = f"number(@{attr})", f"${PCT_TOTAL}{total or attr}", f"${PCT_NO_TOTAL}{total or attr}"
    return Field(f'<xsl:choose><xsl:when test="{none} or string({top}) = \'NaN\'">0.0</xsl:when>'
            f'<xsl:otherwise><xsl:value-of select="format-number(round({top} div {bottom} * 1000) div 10, \'#0.0\')"/>'
            '</xsl:otherwise></xsl:choose><xsl:text>%</xsl:text>', "Percent", "@" + attr, total or attr)


def B(x):
    """QuotedBytes, in place: the figure between double quotes in B, KB, MB, GB, TB or PB with one
    decimal (BytesDisplay of named-csv.xsl; a call costs more than the field). The figure is read
    once into the field's own variable; the unit goes by its size, so a negative figure is scaled
    like the others ($b beyond the limit either way stands for BytesDisplay's $size beyond it)."""
    b = f"${CSV_FIELD}"
    whens = "".join(
        f'<xsl:when test="{b} &gt; {limit} or {b} &lt; -{limit}"><xsl:value-of select="format-number('
        f'round({b} div {unit} * 10) div 10, \'#,##0.0\')"/><xsl:text> {name}</xsl:text></xsl:when>'
        for limit, unit, name in BYTE_UNITS)
    return Field(f'<xsl:variable name="{CSV_FIELD}" select="number({x})"/><xsl:text>"</xsl:text><xsl:choose>'
            f'<xsl:when test="string({b}) = \'NaN\'"><xsl:text>0 B</xsl:text></xsl:when>{whens}'
            f'<xsl:otherwise><xsl:value-of select="format-number({b}, \'#,##0\')"/><xsl:text> B</xsl:text>'
            '</xsl:otherwise></xsl:choose><xsl:text>"</xsl:text>', "Bytes", x)


# BytesDisplay's units: the size beyond which a figure is shown in the unit, the unit, its name.
BYTE_UNITS = [(562949953421312, 1125899906842624, "PB"), (549755813888, 1099511627776, "TB"),
              (536870912, 1073741824, "GB"), (524288, 1048576, "MB"), (512, 1024, "KB")]


def H(x):
    return call("SecondsToHhmmss", Seconds=x)


E = Field("<xsl:text></xsl:text>", "Literal", "")


# --- Footer groups -------------------------------------------------------------------------------
GROUPS = {
    "content": ("Content Reports", [
        ("TopUrls", "Top URLs"), ("TopPageViews", "Top Page Views"), ("TopImages", "Top Images"),
        ("TopDownloads", "Top Downloads"), ("TopScripts", "Top Scripts"),
        ("TopMediaFiles", "Top Media Files"), ("TopSupportFiles", "Top Support Files"),
        ("TopPrivateFiles", "Top Private Files"), ("TopWebServices", "Top Web Services"),
        ("TopOtherFiles", "Top Other Files"), ("TopAttacks", "Top Attacks"),
        ("TopDirectories", "Top Directories"), ("PagesViewedLongest", "Pages Viewed Longest"),
        ("PagesViewedShortest", "Pages Viewed Shortest"), ("EntryPages", "Entry Pages"),
        ("ExitPages", "Exit Pages")]),
    "visits": ("Visits Reports", [
        ("VisitsSummary", "Visits Summary"), ("VisitsPerDay", "Visits Per Day"),
        ("VisitDurations", "Visit Durations"), ("PathAnalysis", "Path Analysis"),
        ("VisitorDnsNames", "Visitor DNS Names"), ("TopLevelDomains", "Top Level Domains"),
        ("PrimaryDomains", "Primary Domains"), ("SecondaryDomains", "Secondary Domains")]),
    "referrers": ("Referrer Reports", [
        ("Referrers", "Referrers"), ("OriginatingReferrers", "Originating Referrers"),
        ("ParasitePages", "Parasite Pages"), ("SearchPhrases", "Search Phrases"),
        ("SearchEnginesPerPhrase", "Search Engines Per Phrase"),
        ("SearchProvidersPerPhrase", "Search Providers Per Phrase"),
        ("SearchEngines", "Search Engines"), ("SearchPhrasesPerEngine", "Search Phrases Per Engine"),
        ("SearchProviders", "Search Providers"),
        ("SearchPhrasesPerProvider", "Search Phrases Per Provider")]),
    "bandwidth": ("Bandwidth Reports", [
        ("BandwidthByContentType", "Bandwidth by Content Type"), ("BandwidthByFile", "Bandwidth by File"),
        ("BandwidthByDay", "Bandwidth by Day"), ("BandwidthByHour", "Bandwidth by Hour")]),
    "platforms": ("Platforms Reports", [
        ("UserAgentCategories", "User Agent Categories"), ("UserAgentDetail", "User Agent Detail"),
        ("UnrecognizedUserAgents", "Unrecognized User Agents"), ("BrowsersByBrand", "Browsers by Brand"),
        ("AllBrowserVersions", "All Browser Versions"),
        ("InternetExplorerVersions", "Internet Explorer Versions"),
        ("FirefoxVersions", "Firefox Versions"), ("GeckoVersions", "Gecko Versions"),
        ("MozillaVersions", "Mozilla Versions"), ("OperaVersions", "Opera Versions"),
        ("KhtmlVersions", "KHTML Versions"), ("NetClrSupport", ".NET CLR Support"),
        ("OperatingSystemFamilies", "Operating System Families"),
        ("OperatingSystemsDetail", "Operating Systems Detail")]),
    "errors": ("Error Reports", [
        ("BadUrls", "Bad URLs"), ("BadReferrersFromSearchEngines", "Bad Referrers from Search Engines"),
        ("Errors", "Errors"), ("ScriptErrors", "Script Errors")]),
    "summary": ("Summary Reports", [
        ("SummaryData", "Summary Data"), ("TotalsByDayOfWeek", "Totals by Day of Week"),
        ("TotalsByDay", "Totals by Day"), ("TotalsByHour", "Totals by Hour")]),
}

URL_TIP = "The address of the file on your web site; click it to open the page in a new window."
TOP_CSV_HEADER = "Rank,Hits,HitsPct,Visits,VisitsPct,Bytes,BytesDisplay,URL"


def top_csv(first="Hits", latin1=False, last="URL"):
    return {"header": TOP_CSV_HEADER.replace(",URL", "," + last), "latin1": latin1,
            "levels": [(RESULTS, [N("@Index"), N("@" + first), P(first), N("@Visits"), P("Visits"),
                                  N("@Bytes"), B("@Bytes"), S("Uri2/Raw")])]}


def top_content(rid, heading, noun, latin1=True, xsl_version="2006-06-16-1"):
    return {
        "id": rid, "heading": heading, "group": "content", "chart_image": rid + ".png",
        "xsl_version": xsl_version,
        "description": f"This report shows the most-requested {noun} for the days analyzed.",
        "cols": [rank(), text("URL", site_url(), URL_TIP), count("# of Hits", "Hits"),
                 pct("% of Hits", "Hits"), bytes_("Bandwidth Used", "Bytes")],
        "totals": "A", "csv": top_csv(latin1=latin1),
    }


def versions(rid, heading, browser, short, csv_name):
    return {
        "id": rid, "heading": heading, "group": "platforms",
        "chart_image": ("KHTMLVersions.png" if rid == "KhtmlVersions" else rid + ".png"),
        "description": f"This report shows the versions of {browser} that visited your site during the days analyzed.",
        "cols": [rank(), text(f"{browser} Version", '<xsl:value-of select="."/>', "The version of the browser."),
                 count("# of Visits", "Visits"), pct(f"% of All {short} Visits", "Visits")],
        "totals": "B",
        "csv": {"header": f"Rank,{csv_name}Version,Visits,{csv_name}VisitsPct",
                "levels": [(RESULTS, [N("@Index"), S("."), N("@Visits"), P("Visits")])]},
    }


def per_phrase(rid, heading, inner_name, label, csv_label):
    """Search engines (or providers) per phrase: one block per phrase."""
    return {
        "id": rid, "heading": heading, "group": "referrers",
        "description": f"This report shows, for every search phrase, the search {label.lower()}s at which visitors searched for it during the days analyzed.",
        "rows": "/ReportInfo/Results/Phrase[@Index &lt; $RowsCount + 1]",
        "cols": [rank(), text(f"Search Phrase / Search {label}", '<b><xsl:value-of select="."/></b>',
                              f"The phrase, followed by the search {label.lower()}s at which it was searched."),
                 count("# of Hits", "Hits"), pct("% of All Search Hits", "Hits")],
        "inner": inner_name,
        "inner_cells": [td('<xsl:value-of select="@Index"/>', "rankinner"),
                        td(call("PrettyProvider", Name="@Name", Url="@HomePageUrl"), "url inner"),
                        td(call("Count", Value="@Hits")),
                        td(call("PrettyPercent", Top="@Hits", Bottom=T + "Hits"))],
        "csv": {"header": f"RecordType,Rank,Hits,HitsPct,Search{csv_label},HomePageUrl,Phrase",
                "levels": [("/ReportInfo/Results/Phrase",
                            [L("Phrase"), N("@Index"), N("@Hits"), P("Hits"), L("-"), L("-"), S(".")]),
                           (inner_name, [L("Search" + csv_label), N("@Index"), N("@Hits"), P("Hits"),
                                         S("@Name"), S("@HomePageUrl"), L("-")])]},
    }


def per_place(rid, heading, outer_name, label):
    """Search phrases per engine (or provider): one block per engine or provider."""
    return {
        "id": rid, "heading": heading, "group": "referrers",
        "description": f"This report shows, for every search {label.lower()}, the phrases that visitors searched for there during the days analyzed.",
        "rows": f"/ReportInfo/Results/{outer_name}[@Index &lt; $RowsCount + 1]",
        "cols": [rank(), text(f"Search {label} / Search Phrase",
                              "<b>" + call("PrettyProvider", Name="@Name", Url="@HomePageUrl") + "</b>",
                              f"The search {label.lower()} (linked to its home page), followed by the phrases searched there."),
                 count("# of Hits", "Hits"), pct("% of All Search Hits", "Hits")],
        "inner": "Phrase",
        "inner_cells": [td('<xsl:value-of select="@Index"/>', "rankinner"),
                        td('<xsl:value-of select="."/>', "url inner"),
                        td(call("Count", Value="@Hits")),
                        td(call("PrettyPercent", Top="@Hits", Bottom=T + "Hits"))],
        "csv": {"header": f"RecordType,Rank,Hits,HitsPct,Search{label},HomePageUrl,Phrase",
                "levels": [(f"/ReportInfo/Results/{outer_name}",
                            [L("Search" + label), N("@Index"), N("@Hits"), P("Hits"), S("@Name"),
                             S("@HomePageUrl"), L("-")]),
                           ("Phrase", [L("Phrase"), N("@Index"), N("@Hits"), P("Hits"), L("-"), L("-"), S(".")])]},
    }


DOMAIN_CSV = {"header": "Rank,Domain,Hits,HitsPct,Visits,VisitsPct",
              "levels": [(RESULTS, [N("@Index"), S("@Domain"), N("@Hits"), P("Hits"), N("@Visits"), P("Visits")])]}

HITS_VISITS = [count("# of Hits", "Hits"), pct("% of Hits", "Hits"),
               count("# of Visits", "Visits"), pct("% of Visits", "Visits")]

REPORTS = [
    # ---- Summary reports ----------------------------------------------------------------------
    {
        "id": "SummaryData", "heading": "Summary Data", "group": "summary", "hide_group_name": True,
        "chart_image": "SummaryData.png",
        "description": "This report shows the most important summary figures of the days analyzed, collated from the other reports.",
        "body_file": "SummaryData-body.xsl",
        "tips": [("Hits", "Every request that the web server answered and the filters kept."),
                 ("Page Views", "Requests for pages, as the web site's file types define them."),
                 ("Visits", "Series of hits by one visitor with no long pause between them."),
                 ("Visitors", "Different visitors (addresses or names) that made at least one visit."),
                 ("Top 10 Pages Viewed", "The pages viewed most, from the Top Page Views report.")],
    },
    {
        "id": "TotalsByDayOfWeek", "heading": "Totals by Day of Week", "group": "summary",
        "hide_group_name": True, "chart_image": "TotalsByDayOfWeek.png",
        "description": "This report shows the hits, page views and visits for each day of the week.",
        "rows": "/ReportInfo/Results/Result",
        "cols": [text("Day of the Week", call("DayNameFull", DayIndex="@DayIndex"), "The day of the week.", cls="day"),
                 count("# of Hits", "Hits"), pct("% of Hits", "Hits"),
                 count("# of Page Views", "PageViews"), pct("% of Page Views", "PageViews"),
                 count("# of Visits", "Visits"), pct("% of Visits", "Visits")],
        "totals": "C",
        "csv": {"header": "DayIndex,Day,Hits,HitsPct,PageViews,PageViewsPct,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@DayIndex"), call("QuotedDayName", DayIndex="@DayIndex"), N("@Hits"),
                                      P("Hits"), N("@PageViews"), P("PageViews"), N("@Visits"), P("Visits")])]},
    },
    {
        "id": "TotalsByDay", "heading": "Totals by Day", "group": "summary", "xsl_version": NEW,
        "chart_image": "TotalsByDay.png",
        "description": "This report shows the hits, page views and visits for each of the days analyzed.",
        "cols": [text("Date", '<xsl:value-of select="@Date"/>', "The day.", cls="day"),
                 count("# of Hits", "Hits"), count("# of Page Views", "PageViews"),
                 count("# of Visits", "Visits")],
        "totals": "Csum",
        "csv": {"header": "Rank,Date,Hits,HitsPct,PageViews,PageViewsPct,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@Index"), S("@Date"), N("@Hits"), P("Hits"), N("@PageViews"),
                                      P("PageViews"), N("@Visits"), P("Visits")])]},
    },
    {
        "id": "TotalsByHour", "heading": "Totals by Hour", "group": "summary", "xsl_version": NEW,
        "chart_image": "TotalsByHour.png",
        "description": "This report shows the hits, page views and visits for each hour of the day.",
        "rows": "/ReportInfo/Results/Result[@HourIndex &lt; $RowsCount + 1]",
        "cols": [text("Time", call("HourOfDay", HourIndex="@HourIndex"), "The hour of the day.", cls="day"),
                 count("# of Hits", "Hits"), pct("% of Hits", "Hits"),
                 count("# of Page Views", "PageViews"), pct("% of Page Views", "PageViews"),
                 count("# of Visits", "Visits"), pct("% of Visits", "Visits")],
        "totals": "C",
        "csv": {"header": "HourIndex,HourStartDisplay,Hits,HitsPct,PageViews,PageViewsPct,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@HourIndex"), call("HourOfDay", HourIndex="@HourIndex"), N("@Hits"),
                                      P("Hits"), N("@PageViews"), P("PageViews"), N("@Visits"), P("Visits")])]},
    },
    # ---- Content reports ----------------------------------------------------------------------
    {
        "id": "TopUrls", "heading": "Top URLs", "group": "content", "chart_image": "TopUrls.png",
        "xsl_version": NEW,
        "description": "This report shows the most-requested files of every kind for the days analyzed.",
        "cols": [rank(), text("URL", site_url(), URL_TIP)] + HITS_VISITS + [bytes_("Bandwidth Used", "Bytes")],
        "totals": "A", "csv": top_csv(),
    },
    {
        "id": "TopPageViews", "heading": "Top Page Views", "group": "content",
        "chart_image": "TopPageViews.png",
        "description": "This report shows the most-requested pages for the days analyzed.",
        "cols": [rank(), text("URL", site_url(), URL_TIP), count("# of Page Views", "PageViews"),
                 pct("% of Page Views", "PageViews"), count("# of Visits", "Visits"),
                 pct("% of Visits", "Visits"), bytes_("Bandwidth Used", "Bytes")],
        "totals": "A", "csv": top_csv(first="PageViews", latin1=True),
    },
    top_content("TopImages", "Top Images", "images"),
    top_content("TopDownloads", "Top Downloads", "downloads"),
    top_content("TopMediaFiles", "Top Media Files", "media files"),
    top_content("TopSupportFiles", "Top Support Files", "support files"),
    top_content("TopPrivateFiles", "Top Private Files", "private files"),
    top_content("TopWebServices", "Top Web Services", "web services"),
    top_content("TopOtherFiles", "Top Other Files", "other files"),
    dict(top_content("TopAttacks", "Top Attacks", "attacks"),
         description="This report shows the most common attacks for the days analyzed."),
    {
        "id": "TopScripts", "heading": "Top Scripts", "group": "content", "chart_image": "TopScripts.png",
        "description": "This report shows the most-requested scripts for the days analyzed.",
        "cols": [rank(), text("URL", site_url(), URL_TIP), count("# of Runs", "Hits"),
                 rowpct("% of Runs Successful", "GoodHits", "Hits",
                        "The share of the runs that the server answered with a status from 200 to 399."),
                 rowpct("% of Runs Failed", "BadHits", "Hits", "The share of the runs answered with any other status."),
                 bytes_("Bandwidth Used", "Bytes")],
        "totals": "A",
        "csv": {"header": "Rank,Hits,HitsPct,GoodHits,GoodHitsPct,BadHits,BadHitsPct,Bytes,BytesDisplay,ScriptURL",
                "levels": [(RESULTS, [N("@Index"), N("@Hits"), P("Hits"), N("@GoodHits"), P("GoodHits"),
                                      N("@BadHits"), P("BadHits"), N("@Bytes"), B("@Bytes"), S("Uri2/Raw")])]},
    },
    {
        "id": "TopDirectories", "heading": "Top Directories", "group": "content", "xsl_version": NEW,
        "chart_image": "TopDirectories.png",
        "description": "This report shows the most-requested top-level directories for the days analyzed.",
        "cols": [rank(), text("Directory", site_url(kinds=(9,)), "The directory of your web site.")]
        + HITS_VISITS + [bytes_("Bandwidth Used", "Bytes")],
        "totals": "A", "csv": top_csv(last="Directory"),
    },
] + [
    {
        "id": rid, "heading": heading, "group": "content", "chart_image": rid + ".png",
        "description": f"This report shows the pages which were viewed for the {word} for the days analyzed.",
        "cols": [rank(), text("URL", site_url(), URL_TIP),
                 hms("Average Time Spent on Page (HH:MM:SS)", "AverageSeconds",
                     "The average time between a view of the page and the visitor's next page or script."),
                 hms("Median Time Spent on Page (HH:MM:SS)", "MedianSeconds",
                     "The middle one of the measured viewing times."),
                 count("# of Page Views", "PageViews")],
        "totals": "A",
        "csv": {"header": "Rank,AvgSeconds,AvgSecondsDisplay,MedianSeconds,MedianSecondsDisplay,PageViews,URL",
                "levels": [(RESULTS, [N("@Index"), N("@AverageSeconds"), H("@AverageSeconds"),
                                      N("@MedianSeconds"), H("@MedianSeconds"), N("@PageViews"), S("Uri2/Raw")])]},
    }
    for rid, heading, word in (("PagesViewedLongest", "Pages Viewed Longest", "longest"),
                               ("PagesViewedShortest", "Pages Viewed Shortest", "shortest"))
] + [
    {
        "id": rid, "heading": heading, "group": "content", "chart_image": rid + ".png", "xsl_version": NEW,
        "description": f"This report shows which pages were requested most {word} for the days analyzed.",
        "cols": [rank(), text("URL", site_url(kinds=(kind,)), URL_TIP), count("# of Visits", "Visits"),
                 pct("% of Visits", "Visits")],
        "totals": "A",
        "csv": {"header": "Rank,Visits,VisitsPct,URL",
                "levels": [(RESULTS, [N("@Index"), N("@Visits"), P("Visits"), S("Uri2/Raw")])]},
    }
    for rid, heading, word, kind in (("EntryPages", "Entry Pages", "first", 5), ("ExitPages", "Exit Pages", "last", 6))
] + [
    # ---- Visits reports -----------------------------------------------------------------------
    {
        "id": "VisitsSummary", "heading": "Visits Summary", "group": "visits", "rows_count": -1,
        "chart_image": "VisitsSummary.png",
        "description": "This report shows the visit summary information for the days analyzed.",
        "body_file": "VisitsSummary-body.xsl",
        "tips": [("Visits Summary Data", "The busiest and slowest days and hours, and how visits split between weekdays and the weekend."),
                 ("Visits by Day of Week", "Hits, visits and visitors of each day of the week.")],
    },
    {
        "id": "VisitsPerDay", "heading": "Visits Per Day", "group": "visits", "xsl_version": NEW,
        "chart_image": "VisitsPerDay.png",
        "description": "This report shows the number of visits and visitors for each of the days analyzed.",
        "cols": [text("Date", '<xsl:value-of select="@Date"/>', "The day.", cls="day"),
                 count("# Visits", "Visits"), pct("% of Visits", "Visits"),
                 count("# of Visitors", "Visitors"), pct("% of Visitors", "Visitors"),
                 Col("Average Visit Duration (HH:MM:SS)", "headtitles2",
                     td(call("AvgVisitDisplay", Total="@TotalSeconds")), sub=td("", "numstotl"),
                     grand=td("", "numstotl"),
                     tip="The day's total visit time divided by the visits of all days analyzed.")],
        "totals": "C",
        "csv": {"header": "Rank,Date,TotalSeconds,AvgVisitSeconds,AvgVisitSecondsDisplay,Visits,VisitsPct,Visitors,VisitorsPct",
                "levels": [(RESULTS, [N("@Index"), S("@Date"), N("@TotalSeconds"),
                                      call("AvgVisitSeconds", Total="@TotalSeconds"),
                                      call("AvgVisitDisplay", Total="@TotalSeconds"),
                                      N("@Visits"), P("Visits"), N("@Visitors"), P("Visitors")])]},
    },
    {
        "id": "VisitDurations", "heading": "Visit Durations", "group": "visits", "rows_count": 32,
        "chart_image": "VisitDurations.png",
        "description": "This report shows how long the visits of the days analyzed lasted.",
        "cols": [text("Duration of Visit (in Minutes)", '<xsl:value-of select="@Description"/>',
                      "The length of the visits, from the first to the last hit.", cls="day"),
                 count("# of Visits", "Visits"), pct("% of Visits", "Visits"),
                 count("# of Page Views", "PageViews"), pct("% of Page Views", "PageViews")],
        "totals": "C",
        "csv": {"header": "Index,Duration,Visits,VisitsPct,PageViews,PageViewsPct",
                "levels": [(RESULTS, [N("@Index"), S("@Description"), N("@Visits"), P("Visits"),
                                      N("@PageViews"), P("PageViews")])]},
    },
    {
        "id": "PathAnalysis", "heading": "Path Analysis", "caption": "Paths", "group": "visits",
        "description": "This report shows the most common paths through your site for the days analyzed.",
        "cols": [rank(), text("Path", '<xsl:value-of select="count(VisitPath/VisitPage)"/> pages',
                              "The pages of the path, in the order in which the visits requested them."),
                 count("# of Times Path Was Taken", "Visits")],
        "inner": "VisitPath/VisitPage",
        "inner_cells": [td('<xsl:value-of select="@Index"/>', "rankinner"),
                        td(site_url(), "url inner"), td("")],
        "csv": {"header": "RecordType,Rank,PathVisits,PathVisitsPct,PageUrl",
                "levels": [(RESULTS, [L("Path"), N("@Index"), N("@Visits"), P("Visits"), L("-")]),
                           ("VisitPath/VisitPage", [L("Page"), N("@Index"), R("0"), R("0%"), S("Uri2/Raw")])]},
    },
    {
        "id": "VisitorDnsNames", "heading": "Visitor DNS Names", "group": "visits",
        "description": "This report shows the names of the computers that visited your site during the days analyzed.",
        "cols": [rank(),
                 text("DNS Name",
                      '<xsl:choose><xsl:when test="@DnsName = \'-\'">'
                      + links((2, "@DnsName")) + call("EmptyIcon") + "Unresolved IP Address</xsl:when>"
                      "<xsl:otherwise>" + links((2, "@DnsName"), (101, "@DnsName"))
                      + call("DnsNameLink", Name="@DnsName") + "</xsl:otherwise></xsl:choose>",
                      "The visitor's host name, found by a reverse DNS lookup of its address."),
                 text("IP Address", links((2, "@IpAddress")) + call("PrettyIp", IP="@IpAddress"),
                      "The visitor's address.")] + HITS_VISITS,
        "totals": "B",
        "csv": {"header": "Rank,DnsName,IPAddress,Hits,HitsPct,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@Index"), S("@DnsName"), S("@IpAddress"), N("@Hits"), P("Hits"),
                                      N("@Visits"), P("Visits")])]},
    },
    {
        "id": "TopLevelDomains", "heading": "Top Level Domains", "group": "visits",
        "chart_image": "TopLevelDomains.png",
        "description": "This report shows the top-level domains (countries and kinds of organisation) of your visitors.",
        "cols": [rank(), text("Domain", links((2, "@Domain")) + call("PrettyDomain", Domain="@Domain"),
                              "The last part of the visitor's host name."),
                 text("Description", call("PrettyDesc", Desc="string(.)"), "What the domain stands for.", cls="desc")]
        + HITS_VISITS,
        "totals": "B",
        "csv": {"header": "Rank,Domain,Description,Hits,HitsPct,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@Index"), S("@Domain"), S("."), N("@Hits"), P("Hits"),
                                      N("@Visits"), P("Visits")])]},
    },
    {
        "id": "PrimaryDomains", "heading": "Primary Domains", "group": "visits",
        "chart_image": "PrimaryDomains.png",
        "description": "This report shows the domains of your visitors' host names.",
        "cols": [rank(), text("Domain", links((2, "@Domain")) + call("PrettyDomain", Domain="@Domain"),
                              "The domain of the visitor's host name.")] + HITS_VISITS,
        "totals": "B", "csv": DOMAIN_CSV,
    },
    {
        "id": "SecondaryDomains", "heading": "Secondary Domains", "group": "visits",
        "chart_image": "SecondaryDomains.png",
        "description": "This report shows the second-level domains of your visitors' host names.",
        "cols": [rank(), text("Domain", links((2, "@Domain"), (101, "@Domain")) + call("PrettyDomain", Domain="@Domain"),
                              "The domain of the visitor's host name.")] + HITS_VISITS,
        "totals": "B", "csv": DOMAIN_CSV,
    },
    # ---- Referrer reports ---------------------------------------------------------------------
    {
        "id": "Referrers", "heading": "Referrers", "group": "referrers", "chart_image": "Referrers.png",
        "xsl_version": NEW,
        "description": "This report shows the pages of other sites that sent visitors to your site.",
        "cols": [rank(), text("URL", referrer(), "The referring page; click it to open it in a new window."),
                 count("# of Visits", "Visits"), pct("% of All Referrers", "Visits")],
        "totals": "A",
        "csv": {"header": "Rank,Visits,PctAllRefs,URL",
                "levels": [(RESULTS, [N("@Index"), N("@Visits"), P("Visits"), S("Uri2/Raw")])]},
    },
    {
        "id": "OriginatingReferrers", "heading": "Originating Referrers", "group": "referrers",
        "chart_image": "OriginatingReferrers.png", "xsl_version": NEW,
        "description": "This report shows the pages from which visits to your site began.",
        "cols": [rank(), text("URL", referrer(kinds=(7, 102)), "The referring page; click it to open it in a new window."),
                 count("# of Visits", "Visits"), pct("% of All Referrers", "Visits")],
        "totals": "A",
        "csv": {"header": "Rank,Visits,PctAllRefs,URL",
                "levels": [(RESULTS, [N("@Index"), N("@Visits"), P("Visits"), S("Uri2/Raw")])]},
    },
    {
        "id": "ParasitePages", "heading": "Parasite Pages", "group": "referrers",
        "description": "This report shows the pages of other sites that show your images, media or support files.",
        "cols": [rank(), text("URL", referrer(), "The page that embeds your files."),
                 count("# of Parasite Hits", "Hits"), pct("% of Parasite Hits", "Hits"),
                 bytes_("Bandwidth Used", "Bytes")],
        "totals": "A",
        "csv": {"header": "Rank,ParasiteHits,ParasiteHitsPct,Bandwidth,BandwidthDisplay,URL",
                "levels": [(RESULTS, [N("@Index"), N("@Hits"), P("Hits"), N("@Bytes"), B("@Bytes"), S("Uri2/Raw")])]},
    },
    {
        "id": "SearchPhrases", "heading": "Search Phrases", "group": "referrers",
        "description": "This report shows the phrases that visitors searched for before they came to your site.",
        "cols": [rank(), text("Search Phrase", '<xsl:value-of select="."/>', "The phrase as it was searched for."),
                 count("# of Hits", "Hits"), pct("% of All Search Hits", "Hits")],
        "totals": "A",
        "csv": {"header": "Rank,NumSearches,PctAllPhrases,Phrase",
                "levels": [(RESULTS, [N("@Index"), N("@Hits"), P("Hits"), S(".")])]},
    },
    per_phrase("SearchEnginesPerPhrase", "Search Engines Per Phrase", "Engine", "Engine", "Engine"),
    per_phrase("SearchProvidersPerPhrase", "Search Providers Per Phrase", "Provider", "Provider", "Provider"),
] + [
    {
        "id": rid, "heading": heading, "group": "referrers", "chart_image": rid + ".png",
        "description": f"This report shows the search {label.lower()}s that sent visitors to your site.",
        "cols": [rank(), text(f"Search {label}", call("PrettyProvider", Name="@Name", Url="@HomePageUrl"),
                              f"The search {label.lower()}, linked to its home page."),
                 count("# of Hits", "Hits"), pct(f"% of All Search {label} Hits", "Hits")],
        "totals": "A",
        "csv": {"header": f"Rank,Visits,PctAllSearch,Search{label},HomePageUrl",
                "levels": [(RESULTS, [N("@Index"), N("@Hits"), P("Hits"), S("@Name"), S("@HomePageUrl")])]},
    }
    for rid, heading, label in (("SearchEngines", "Search Engines", "Engine"),
                                ("SearchProviders", "Search Providers", "Provider"))
] + [
    per_place("SearchPhrasesPerEngine", "Search Phrases Per Engine", "Engine", "Engine"),
    per_place("SearchPhrasesPerProvider", "Search Phrases Per Provider", "Provider", "Provider"),
    # ---- Bandwidth reports --------------------------------------------------------------------
    {
        "id": "BandwidthByContentType", "heading": "Bandwidth By Content Type",
        "title": "Bandwidth by Content Type", "group": "bandwidth", "chart_image": "BandwidthByContentType.png",
        "description": "This report shows the bytes sent and received for each kind of file.",
        "rows": "/ReportInfo/Results/Result",
        "cols": [rank(), text("Content Type", call("ContentType", ContentType="@ContentType"),
                              "The kind of file, as the web site's file types define it."),
                 bytes_("# of Bytes Sent", "BytesSent"), pct("% of Total Bytes Sent", "BytesSent"),
                 bytes_("# of Bytes Received", "BytesReceived"), received_pct("% of Total Bytes Received")],
        "totals": "C", "note_received": True,
        "csv": {"header": "Rank,ContentType,BytesSent,BytesSentPct,BytesRecvd,BytesRecvdPct",
                "levels": [(RESULTS, [N("@Index"), call("ContentType", ContentType="@ContentType"),
                                      B("@BytesSent"), P("BytesSent"), B("@BytesReceived"),
                                      P("BytesReceived"), E])]},
    },
    {
        "id": "BandwidthByFile", "heading": "Bandwidth By File", "title": "Bandwidth by File",
        "group": "bandwidth", "chart_image": "BandwidthByFile.png",
        "description": "This report shows the files that used the most bandwidth for the days analyzed.",
        "cols": [rank(), text("File", site_url(), URL_TIP)] + HITS_VISITS
        + [bytes_("Bandwidth Used", "Bytes"), pct("% of Bandwidth Used", "Bytes")],
        "totals": "A",
        "csv": {"header": "Rank,Hits,HitsPct,Visits,VisitsPct,Bandwidth,BandwidthDisplay,BandwidthPct,File",
                "levels": [(RESULTS, [N("@Index"), N("@Hits"), P("Hits"), N("@Visits"), P("Visits"),
                                      N("@Bytes"), B("@Bytes"), P("Bytes"), S("Uri2/Raw")])]},
    },
    {
        "id": "BandwidthByDay", "heading": "Bandwidth By Day", "title": "Bandwidth by Day",
        "group": "bandwidth", "chart_image": "BandwidthByDay.png", "xsl_version": NEW,
        "description": "This report shows the bytes sent and received for each of the days analyzed.",
        "cols": [text("Date", '<xsl:value-of select="@Date"/>', "The day.", cls="day"),
                 bytes_("# Bytes Sent", "BytesSent"), pct("% of Total Bytes Sent", "BytesSent"),
                 bytes_("# of Bytes Received", "BytesReceived"), received_pct("% of Total Bytes Received")],
        "totals": "C", "note_received": True,
        "csv": {"header": "Rank,Date,BytesSent,BytesSentDisplay,BytesSentPct,BytesRecvd,BytesRecvdDisplay,BytesRecvdPct",
                "levels": [(RESULTS, [N("@Index"), S("@Date"), N("@BytesSent"), B("@BytesSent"), P("BytesSent"),
                                      N("@BytesReceived"), B("@BytesReceived"), P("BytesReceived")])]},
    },
    {
        "id": "BandwidthByHour", "heading": "Bandwidth By Hour", "title": "Bandwidth by Hour",
        "group": "bandwidth", "chart_image": "BandwidthByHour.png", "xsl_version": NEW,
        "description": "This report shows the bytes sent and received for each hour of the day.",
        "rows": "/ReportInfo/Results/Result[@HourIndex &lt; $RowsCount + 1]",
        "cols": [text("Time", call("HourOfDay", HourIndex="@HourIndex"), "The hour of the day.", cls="day"),
                 bytes_("# Bytes sent", "BytesSent"), pct("% of Total Bytes Sent", "BytesSent"),
                 bytes_("# of Bytes Received", "BytesReceived"), received_pct("% of Total Bytes Received")],
        "totals": "C", "note_received": True,
        "csv": {"header": "HourIndex,HourStartDisplay,BytesSent,BytesSentDisplay,BytesSentPct,BytesRecvd,BytesRecvdDisplay,BytesRecvdPct",
                "levels": [(RESULTS, [N("@HourIndex"), call("HourOfDay", HourIndex="@HourIndex"), N("@BytesSent"),
                                      B("@BytesSent"), P("BytesSent"), N("@BytesReceived"), B("@BytesReceived"),
                                      P("BytesReceived")])]},
    },
    # ---- Platform reports ---------------------------------------------------------------------
    {
        "id": "UserAgentCategories", "heading": "User Agent Categories", "group": "platforms",
        "chart_image": "UserAgentCategories.png",
        "description": "This report shows the categories of the user agents seen most during the days analyzed.",
        "cols": [rank(), text("User Agent Category", links((19, "@Category")) + '<xsl:value-of select="Plural"/>',
                              "The kind of program that made the visits."),
                 count("# of Visits", "Visits"), pct("% of All Visits", "Visits")],
        "totals": "B",
        "csv": {"header": "Rank,Visits,VisitsPct,Singular,Plural",
                "levels": [("/ReportInfo/Results/Result[@Index &lt; $RowsCount + 1]",
                            [N("@Index"), N("@Visits"), P("Visits"), S("Singular"), S("Plural")])]},
    },
] + [
    {
        "id": rid, "heading": heading, "group": "platforms", **extra,
        "description": f"This report shows the {what} seen most during the days analyzed.",
        "cols": [rank(), text("User Agent", links((3, "UserAgent")) + call("PrettyReferrer", UserAgent="string(UserAgent)"),
                              "The text by which the visitor's program names itself."),
                 count("# of Visits", "Visits"), pct("% of All Visits", "Visits")],
        "totals": "A",
        "csv": {"header": "Rank,Visits,VisitsPct,UserAgent",
                "levels": [(RESULTS, [N("@Index"), N("@Visits"), P("Visits"), S("UserAgent")])]},
    }
    for rid, heading, what, extra in (
        ("UserAgentDetail", "User Agent Detail", "user agents", {}),
        ("UnrecognizedUserAgents", "Unrecognized User Agents", "user agents that no category recognised",
         {"title": "Unrecognized Agents", "rows_count": 20}))
] + [
    {
        "id": "BrowsersByBrand", "heading": "Browsers By Brand", "title": "Browsers by Brand",
        "group": "platforms", "chart_image": "BrowsersByBrand.png",
        "description": "This report shows the brands of the browsers seen most during the days analyzed.",
        "cols": [rank(), text("Browser", links((21, "@Brand")) + '<xsl:value-of select="."/>', "The browser's brand."),
                 count("# of Visits", "Visits"), pct("% of All Visits", "Visits")],
        "totals": "B",
        "csv": {"header": "Rank,Visits,VisitsPct,Brand",
                "levels": [(RESULTS, [N("@Index"), N("@Visits"), P("Visits"), S(".")])]},
    },
    {
        "id": "AllBrowserVersions", "heading": "All Browser Versions", "group": "platforms",
        "chart_image": "AllBrowserVersions.png",
        "description": "This report shows the browser versions seen most during the days analyzed.",
        "cols": [rank(), text("Browser Version", '<xsl:value-of select="."/>', "The browser and its version."),
                 count("# of Visits", "Visits"), pct("% of Visits", "Visits")],
        "totals": "B",
        "csv": {"header": "Rank,Brand,Visits,VisitsPct,BrowserVersion",
                "levels": [(RESULTS, [N("@Index"), N("@Brand"), N("@Visits"), P("Visits"), S(".")])]},
    },
    versions("InternetExplorerVersions", "Internet Explorer Versions", "Internet Explorer", "IE", "IE"),
    versions("FirefoxVersions", "Firefox Versions", "Firefox", "Firefox", "Firefox"),
    versions("MozillaVersions", "Mozilla Versions", "Mozilla", "Mozilla", "Mozilla"),
    versions("GeckoVersions", "Gecko Versions", "Gecko", "Gecko", "Gecko"),
    versions("OperaVersions", "Opera Versions", "Opera", "Opera", "Opera"),
    versions("KhtmlVersions", "KHTML Versions", "KHTML", "KHTML", "Khtml"),
    {
        "id": "NetClrSupport", "heading": ".NET CLR Support", "group": "platforms",
        "description": "This report shows which versions of the .NET runtime the visiting browsers announced.",
        "cols": [rank(), text(".NET CLR Version", '<xsl:value-of select="@Brand"/>', "The highest runtime version the browser announced."),
                 count("# of Browsers", "BrowsersCount"), pct("% of Browsers", "BrowsersCount")],
        "totals": "-",
        "note": ('<p class="note"><xsl:choose><xsl:when test="/ReportInfo/Settings/AllBrands = \'True\'">'
                 "Browsers of every brand were examined.</xsl:when><xsl:otherwise>"
                 "Only Internet Explorer browsers were examined.</xsl:otherwise></xsl:choose></p>"),
        "csv": {"header": "Rank,NetClrVersion,NumBrowsers,BrowsersPct",
                "levels": [(RESULTS, [N("@Index"), S("@Brand"), N("@BrowsersCount"), P("BrowsersCount")])]},
    },
    {
        "id": "OperatingSystemFamilies", "heading": "Operating System Families", "group": "platforms",
        "chart_image": "OperatingSystemFamilies.png",
        "description": "This report shows the families of operating systems of the visiting browsers.",
        "cols": [rank(), text("Operating System Family", '<xsl:value-of select="@Family"/>', "The operating system family."),
                 count("# of Visits", "BrowsersCount"), pct("% of All OS Family Visits", "BrowsersCount")],
        "totals": "B",
        "csv": {"header": "Rank,OSFamily,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@Index"), S("@Family"), N("@BrowsersCount"), P("BrowsersCount")])]},
    },
    {
        "id": "OperatingSystemsDetail", "heading": "Operating Systems Detail", "group": "platforms",
        "chart_image": "OperatingSystemsDetail.png",
        "description": "This report shows the operating systems of the visiting browsers.",
        "cols": [rank(), text("Operating System", '<xsl:value-of select="@OperatingSystem"/>', "The operating system."),
                 count("# of Visits", "BrowsersCount"), pct("% of All OS Visits", "BrowsersCount")],
        "totals": "B",
        "csv": {"header": "Rank,OperatingSystem,Visits,VisitsPct",
                "levels": [(RESULTS, [N("@Index"), S("@OperatingSystem"), N("@BrowsersCount"), P("BrowsersCount")])]},
    },
    # ---- Error reports ------------------------------------------------------------------------
    {
        "id": "BadUrls", "heading": "Bad URLs (With Referrers)", "title": "Bad URLs (with Referrers)",
        "group": "errors",
        "description": "This report shows the requests that failed, with the pages that linked to them.",
        "cols": [text("URL", site_url(), "The address that failed; below it the pages that linked to it."),
                 count("# of Hits", "Hits"), pct("% of All Bad Hits", "Hits")],
        "inner": "Referrers/Referrer",
        "inner_cells": [td(referrer(), "url inner"), td(call("Count", Value="@Hits")),
                        td(call("PrettyPercent", Top="@Hits", Bottom=T + "Hits"))],
        "csv": {"header": "RecordType,Rank,NumRequests,Pct,URL",
                "levels": [(RESULTS, [L("Result"), N("@Index"), N("@Hits"), P("Hits"), S("Uri2/Raw")]),
                           ("Referrers/Referrer", [L("Referrer"), N("@Index"), N("@Hits"), P("Hits"), S("Uri2/Raw")])]},
    },
    {
        "id": "BadReferrersFromSearchEngines", "heading": "Bad Referrers from Search Engines", "group": "errors",
        "description": "This report shows search engine results that link to pages of your site that fail.",
        "cols": [rank(), text("Search Engine / Referrer",
                              "<b>" + links((18, "@HomePageUrl")) + call("PrettyProvider", Name="@Name", Url="@HomePageUrl") + "</b>",
                              "The search engine, followed by its result pages that led to failed requests."),
                 count("# of Hits", "Hits"), pct("% of All Bad Hits", "Hits")],
        "inner": "Referrer",
        "inner_cells": [td('<xsl:value-of select="@Index"/>', "rankinner"), td(referrer(kinds=(18,)), "url inner"),
                        td(call("Count", Value="@Hits")), td(call("PrettyPercent", Top="@Hits", Bottom=T + "Hits"))],
        "csv": {"header": "RecordType,Rank,SearchEngine,HomePageUrl,Hits,HitsPct,Referrer",
                "levels": [(RESULTS, [L("SearchEngine"), N("@Index"), S("@Name"), S("@HomePageUrl"), R("0"), R("0.0%"), L("-")]),
                           ("Referrer", [L("Referrer"), N("@Index"), S("../@Name"), L("-"), N("@Hits"), P("Hits"), S("Uri2/Raw")])]},
    },
    {
        "id": "Errors", "heading": "Errors", "group": "errors",
        "description": "This report shows the status codes of the failed requests and the addresses that failed.",
        "cols": [text("Error Code", '<b><xsl:value-of select="@Code"/><xsl:text> </xsl:text>'
                      + call("ErrorCode", Code="@Code") + "</b>", "The status code and its name."),
                 count("# of Hits", "Hits"), pct("% of All Errors", "Hits")],
        "inner": "URL",
        "inner_cells": [td(site_url(), "url inner"), td(call("Count", Value="@Hits")),
                        td(call("PrettyPercent", Top="@Hits", Bottom=T + "Hits"))],
        "csv": {"header": "RecordType,Rank,ErrorCode,NumHits,PctAllErrors,ErrorDescOrUrl",
                "levels": [(RESULTS, [L("ErrorCode"), N("@Index"), N("@Code"), N("@Hits"), P("Hits"),
                                      call("QuotedErrorCode", Code="@Code")]),
                           ("URL", [L("URL"), N("@Index"), R("0"), N("@Hits"), R("0"), S("Uri2/Raw")])]},
    },
    {
        "id": "ScriptErrors", "heading": "Script Errors", "group": "errors",
        "description": "This report shows the scripts whose runs failed, with the query strings of the failed runs.",
        "cols": [text("Script URL", site_url(), "The script; below it the query strings of its failed runs and their status codes."),
                 count("# of Hits", "Hits"), pct("% of All Script Errors", "Hits")],
        "inner": "Details/Detail",
        "inner_cells": [td(call("PrettyQueryString", Query="Query/Split") + ' (<xsl:value-of select="@Code"/>)', "url inner"),
                        td(call("Count", Value="@Hits")), td(call("PrettyPercent", Top="@Hits", Bottom=T + "Hits"))],
        "csv": {"header": "RecordType,Rank,NumHits,PctAllErrors,ErrorCode,URL",
                "levels": [(RESULTS, [L("Script"), N("@Index"), N("@Hits"), P("Hits"), R("0"), S("Uri2/Raw")]),
                           ("Details/Detail", [L("Query"), N("@Index"), N("@Hits"), R("0"), N("@Code"), S("Query/Raw")])]},
    },
    {
        "id": "ErrorCodes", "heading": "Client and Server Error Codes and Descriptions",
        "title": "Client and Server Errors Codes and Descriptions", "group": "errors", "rows_count": -1,
        "description": "This page lists the status codes with which web servers report failed requests.",
        "body_file": "ErrorCodes-body.xsl",
        "using": "Look up a status code that the Errors report shows.",
        "tips": [("Error Code", "The three-digit status code."), ("Name", "The code's reason phrase."),
                 ("Description", "What the code means.")],
    },
]

RECEIVED_NOTE = ('<xsl:if test="/ReportInfo/Totals/BytesReceived = 0 and /ReportInfo/Totals/BytesSent != 0">'
                 '<p class="note">The logs analyzed record no bytes received, so those columns show 0.</p></xsl:if>')
for _report in REPORTS:
    if _report.pop("note_received", False):
        _report["note"] = RECEIVED_NOTE
