<?xml version="1.0"?>
<!-- The page of a report without rows: the report page's frame with no menu, chart, table or tips. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" indent="yes" encoding="us-ascii"/>
<xsl:variable name="XslVersion" select="'2006-06-16-1'"/>
<xsl:param name="ExeVersion" select="'Default'"/>
<xsl:param name="DllVersion" select="'Default'"/>
<xsl:param name="IncludeDynamic" select="1"/>

@@NAMED_TEMPLATES@@

<xsl:template match="/">
<xsl:comment> saved from url=<xsl:call-template name="CommentText"><xsl:with-param name="Text" select="/ReportInfo/General/Domain/MarkOfTheWeb"/></xsl:call-template><xsl:text> </xsl:text></xsl:comment>
<html>
<head>
<title>Logvane 2006 <xsl:value-of select="/ReportInfo/General/Name"/> Report</title>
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
<td class="menu2"><xsl:value-of select="/ReportInfo/General/Domain/Name"/></td>
<td class="logo" align="right"><a href="@@MAKER_URL@@" target="_blank" rel="noopener noreferrer"><img src="CommonFiles/logo.gif" width="43" height="35" border="0" alt="Brindle Software Logvane 2006"/></a></td>
</tr>
</table>
<table class="bod" width="758" border="0" cellspacing="0" cellpadding="5">
<tr><td>
<h3><xsl:value-of select="/ReportInfo/General/Name"/></h3>
<div class="rptinfo1">
<table class="rptinfo" border="0" cellspacing="0" cellpadding="0">
<tr><td class="rptlabel">Date range analyzed: </td><td><xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@FirstDate"/> - <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@LastDate"/></td></tr>
<xsl:if test="string-length(/ReportInfo/General/Comments) &gt; 0">
<tr><td class="rptlabel">Comments: </td><td><xsl:value-of select="/ReportInfo/General/Comments"/></td></tr>
</xsl:if>
</table>
</div>
<p class="nodata">There was no data returned for this report during the date range analyzed. </p>
<div class="footer">
Report created at: <xsl:value-of select="/ReportInfo/General/CreateDate/@DateTime"/>
<br/>@@MAKER_LINE@@
</div>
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
