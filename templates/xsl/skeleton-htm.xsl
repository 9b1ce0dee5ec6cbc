<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" indent="yes" encoding="us-ascii"/>
<xsl:variable name="XslVersion" select="'@@XSL_VERSION@@'"/>
<xsl:param name="ExeVersion" select="'Default'"/>
<xsl:param name="DllVersion" select="'Default'"/>
<xsl:param name="IncludeChart" select="1"/>
<xsl:param name="IncludeDynamic" select="1"/>
<xsl:param name="HighlightRows" select="1"/>
<xsl:param name="RowsCount" select="@@ROWS_COUNT@@"/>
<xsl:param name="ColorsMax" select="10"/>
<!-- The parts of the document that every row refers to, found once: libxml2 answers a plain
     absolute path by walking the rows of the whole document, which done for every row of a report
     with a million rows would take hours. -->
<xsl:variable name="ReportTotals" select="/ReportInfo/Totals"/>
<xsl:variable name="ReportDomain" select="/ReportInfo/General/Domain"/>
<xsl:variable name="FilterLinkPrefix" select="'@@FILTER_LINK_PREFIX@@'"/>

@@NAMED_TEMPLATES@@

<xsl:template match="/">
<xsl:comment> saved from url=<xsl:call-template name="CommentText"><xsl:with-param name="Text" select="/ReportInfo/General/Domain/MarkOfTheWeb"/></xsl:call-template><xsl:text> </xsl:text></xsl:comment>
<html>
<head>
<title>Logvane 2006 @@PAGE_TITLE@@ Report</title>
<meta http-equiv="Content-Style-Type" content="text/css"/>
<meta http-equiv="Content-Type" content="text/html; charset=us-ascii"/>
<meta name="robots" content="nofollow"/>
<meta name="viewport" content="width=device-width, initial-scale=1"/>
<link rel="stylesheet" type="text/css" href="CommonFiles/logvane.css"/>
<link rel="stylesheet" type="text/css" href="CommonFiles/menu.css"/>
<xsl:if test="$IncludeDynamic = 1">
<script type="text/javascript" src="CommonFiles/cool-menus4.js"></script>
<script type="text/javascript" src="CommonFiles/tip-sheet.js"></script>
</xsl:if>
</head>
<body>
<table class="outer" width="758" border="0" cellspacing="0" cellpadding="0" align="center">
<tr><td>
<table class="top" width="758" border="0" cellspacing="0" cellpadding="0">
<tr>
<td class="menu2"><xsl:value-of select="/ReportInfo/General/Domain/Name"/></td>
<td class="logo" align="right"><a href="@@MAKER_URL@@" target="_blank" rel="noopener noreferrer"><img src="CommonFiles/logo.gif" width="43" height="35" border="0" alt="Brindle Software Logvane 2006"/></a></td>
</tr>
</table>
<table class="main" width="758" border="0" cellspacing="0" cellpadding="0">
<tr>
<td><img src="CommonFiles/bottom-left-corner.gif" width="30" height="25" alt=""/></td>
<td class="item0"><div id="divMenu0"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td class="item1"><div id="divMenu1"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td class="item2"><div id="divMenu2"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td class="item3"><div id="divMenu3"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td class="item4"><div id="divMenu4"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td class="item5"><div id="divMenu5"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td class="item6"><div id="divMenu6"><img src="CommonFiles/cm-fill.gif" width="6" height="20" alt=""/></div></td>
<td align="right"><img src="CommonFiles/bottom-right-corner.gif" width="30" height="25" alt=""/></td>
</tr>
</table>
<table class="bod" width="758" border="0" cellspacing="0" cellpadding="5">
<tr><td>
<h3>@@HEADING@@ Report</h3>
<div class="rptinfo1">
<table class="rptinfo" border="0" cellspacing="0" cellpadding="0">
<tr><td class="rptlabel">Date range analyzed: </td><td><xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@FirstDate"/> - <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@LastDate"/></td></tr>
<xsl:if test="string-length(/ReportInfo/General/Comments) &gt; 0">
<tr><td class="rptlabel">Comments: </td><td><xsl:value-of select="/ReportInfo/General/Comments"/></td></tr>
</xsl:if>
</table>
</div>
<p class="rptinfo1">@@DESCRIPTION@@</p>
@@CHART@@
@@REPORT_TABLES@@
<a name="tips" id="tips"></a>
<table class="tip" width="700" border="0" cellspacing="0" cellpadding="5">
<tr><td>
<xsl:choose>
<xsl:when test="$IncludeDynamic = 1">
<span id="click101">Tip Sheet: <a href="#jsenabled=no" onclick="showMoreAnything(101,'#?jsenabled=no'); return false;">Show report tips</a></span>
<div id="hide101" style="display: none; text-align: left;">Tip Sheet: <a href="#tips" onclick="showMoreAnything(101,0); return false;">Hide report tips</a>
@@TIPS@@
</div>
</xsl:when>
<xsl:otherwise>
<div id="hide101" style="text-align: left;">Tip Sheet:
@@TIPS@@
</div>
</xsl:otherwise>
</xsl:choose>
</td></tr>
</table>
<div class="footer">
@@FOOTER@@
</div>
</td></tr>
</table>
</td></tr>
</table>
<xsl:if test="$IncludeDynamic = 1">
<script type="text/javascript" src="CommonFiles/create-menu.js"></script>
</xsl:if>
<xsl:comment> EXE version: <xsl:call-template name="CommentText"><xsl:with-param name="Text" select="$ExeVersion"/></xsl:call-template><xsl:text> </xsl:text></xsl:comment>
<xsl:comment> DLL version: <xsl:call-template name="CommentText"><xsl:with-param name="Text" select="$DllVersion"/></xsl:call-template><xsl:text> </xsl:text></xsl:comment>
<xsl:comment> XSL version: <xsl:value-of select="$XslVersion"/><xsl:text> </xsl:text></xsl:comment>
</body>
</html>
</xsl:template>

</xsl:stylesheet>
