<?xml version="1.0"?>
<!-- The report library page: one row per report set of the web site's run library. Dates are
     ISO 8601 (older libraries hold regional text); a date-time shows with a blank for its "T". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" indent="yes" encoding="us-ascii"/>
<xsl:variable name="XslVersion" select="'2006-06-16-1'"/>
<xsl:param name="ExeVersion" select="'Default'"/>
<xsl:param name="DllVersion" select="'Default'"/>
<xsl:param name="IncludeDynamic" select="0"/>
<xsl:param name="WebsiteName" select="'Your Web Site'"/>

@@NAMED_TEMPLATES@@

<xsl:template match="/">
<html>
<head>
<title>Logvane 2006 - List of Report Sets</title>
<meta http-equiv="Content-Style-Type" content="text/css"/>
<meta http-equiv="Content-Type" content="text/html; charset=us-ascii"/>
<meta name="robots" content="nofollow"/>
<meta name="viewport" content="width=device-width, initial-scale=1"/>
<link rel="stylesheet" type="text/css" href="CommonFiles/logvane.css"/>
<link rel="stylesheet" type="text/css" href="CommonFiles/menu.css"/>
</head>
<body>
<table class="outer" width="758" border="0" cellspacing="0" cellpadding="0" align="center">
<tr><td>
<table class="top" width="758" border="0" cellspacing="0" cellpadding="0">
<tr>
<td class="menu2"><xsl:value-of select="$WebsiteName"/></td>
<td class="logo" align="right"><a href="@@MAKER_URL@@" target="_blank" rel="noopener noreferrer"><img src="CommonFiles/logo.gif" width="43" height="35" border="0" alt="Brindle Software Logvane 2006"/></a></td>
</tr>
</table>
<table class="bod" width="758" border="0" cellspacing="0" cellpadding="5">
<tr><td>
<h3>List of Report Sets</h3>
<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">List of Report Sets</td></tr>
<tr><td>
<table width="700" border="0" cellspacing="0" cellpadding="3" class="data highlight">
<thead>
<tr><td class="headtitles3">First Date</td><td class="headtitles3">Last Date</td><td class="headtitles3">Creation Date and Time</td><td class="headtitles3" colspan="5">View HTML (or Open Folders)</td></tr>
</thead>
<tbody>
<xsl:for-each select="/RunLibrary/RunSettings">
<xsl:variable name="root" select="RunRootFolderWithSlash"/>
<tr>
<td class="day"><xsl:value-of select="FirstDate"/></td>
<td class="day"><xsl:value-of select="LastDate"/></td>
<td class="day"><xsl:value-of select="translate(CreateDate, 'T', ' ')"/></td>
<td class="url"><xsl:choose><xsl:when test="contains(ReportFormats, '1')"><a href="{concat($root, 'Html/index.htm')}">HTML</a></xsl:when><xsl:otherwise>&#160;</xsl:otherwise></xsl:choose></td>
<td class="url"><a href="{$root}">Root folder</a></td>
<td class="url"><xsl:choose><xsl:when test="contains(ReportFormats, '2')"><a href="{concat($root, 'Word/')}">Word</a></xsl:when><xsl:otherwise>&#160;</xsl:otherwise></xsl:choose></td>
<td class="url"><xsl:choose><xsl:when test="contains(ReportFormats, '3')"><a href="{concat($root, 'CSV/')}">CSV</a></xsl:when><xsl:otherwise>&#160;</xsl:otherwise></xsl:choose></td>
<td class="url"><a href="{concat($root, 'XML/')}">XML</a></td>
</tr>
<xsl:if test="string-length(normalize-space(Comments)) &gt; 0">
<tr class="comments"><td colspan="8">&#8212; <xsl:value-of select="Comments"/></td></tr>
</xsl:if>
</xsl:for-each>
</tbody>
</table>
</td></tr>
</table>
<div class="footer">@@MAKER_LINE@@</div>
</td></tr>
</table>
</td></tr>
</table>
<xsl:comment> EXE version: <xsl:call-template name="CommentText"><xsl:with-param name="Text" select="$ExeVersion"/></xsl:call-template><xsl:text> </xsl:text></xsl:comment>
<xsl:comment> DLL version: <xsl:call-template name="CommentText"><xsl:with-param name="Text" select="$DllVersion"/></xsl:call-template><xsl:text> </xsl:text></xsl:comment>
<xsl:comment> XSL version: <xsl:value-of select="$XslVersion"/><xsl:text> </xsl:text></xsl:comment>
</body>
</html>
</xsl:template>

</xsl:stylesheet>
