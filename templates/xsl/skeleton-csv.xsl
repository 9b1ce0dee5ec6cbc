<?xml version="1.0"@@ENCODING@@?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<!-- Comma-separated text as RFC 4180 writes it: text fields between double quotes with inner
     double quotes doubled, records ending in CR LF. -->
<xsl:output method="text" encoding="UTF-8"/>
<xsl:variable name="XslVersion" select="'2006-06-16-1'"/>
<xsl:param name="IncludeHeader" select="1"/>
<xsl:param name="RowsCount" select="25"/>
<!-- The parts of the document that every row refers to, found once: libxml2 answers a plain
     absolute path by walking the rows of the whole document, which done for every row of a report
     with a million rows would take hours. -->
<xsl:variable name="ReportTotals" select="/ReportInfo/Totals"/>
@@PCT_TOTALS@@
@@NAMED_TEMPLATES@@

<xsl:template match="/">
<xsl:if test="$IncludeHeader = 1"><xsl:text>@@HEADER@@&#13;&#10;</xsl:text></xsl:if>
@@RECORDS@@
</xsl:template>

</xsl:stylesheet>
