<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text" encoding="UTF-8"/>
<xsl:param name="ExeVersion" select="'Default'"/>
<xsl:param name="DllVersion" select="'Default'"/>
<xsl:param name="IncludeDynamic" select="'unset'"/>
<xsl:param name="HighlightRows" select="'unset'"/>
<xsl:param name="IncludeHeader" select="'unset'"/>
<xsl:param name="RowsCount" select="'unset'"/>
<xsl:param name="IncludeChart" select="'unset'"/>
<xsl:template match="/">title=<xsl:value-of select="/ReportInfo/General/Name"/>;exe=<xsl:value-of select="$ExeVersion"/>;dll=<xsl:value-of select="$DllVersion"/>;dyn=<xsl:value-of select="$IncludeDynamic"/>;hl=<xsl:value-of select="$HighlightRows"/>;hdr=<xsl:value-of select="$IncludeHeader"/>;rows=<xsl:value-of select="$RowsCount"/>;chart=<xsl:value-of select="$IncludeChart"/></xsl:template>
</xsl:stylesheet>
