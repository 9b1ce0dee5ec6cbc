<?xml version="1.0"?>
<!--
  Named templates shared by the CSV stylesheets. The generator copies into each stylesheet only
  the templates it calls, so every stylesheet stays complete on its own.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

<!-- A text field between double quotes (RFC 4180): inner double quotes are doubled. A value that
     a spreadsheet would run as a formula (it begins with =, +, -, @, a tab or a carriage return)
     gets a leading apostrophe; a lone "-" and numbers are left alone. -->
<xsl:template name="CsvText">
  <xsl:param name="Value"/>
  <xsl:variable name="v" select="string($Value)"/>
  <xsl:text>"</xsl:text>
  <!-- The first character is looked at first: it rules out almost every value. -->
  <xsl:if test="contains('=+-@&#9;&#13;', substring($v, 1, 1)) and string-length($v) &gt; 0 and $v != '-' and string(number($v)) = 'NaN'">
    <xsl:text>'</xsl:text>
  </xsl:if>
  <xsl:choose>
    <xsl:when test="contains($v, '&quot;')">
      <xsl:call-template name="CsvDoubleQuotes">
        <xsl:with-param name="Text" select="$v"/>
      </xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
  </xsl:choose>
  <xsl:text>"</xsl:text>
</xsl:template>

<xsl:template name="CsvDoubleQuotes">
  <xsl:param name="Text"/>
  <xsl:choose>
    <xsl:when test="contains($Text, '&quot;')">
      <xsl:value-of select="substring-before($Text, '&quot;')"/>
      <xsl:text>""</xsl:text>
      <xsl:call-template name="CsvDoubleQuotes">
        <xsl:with-param name="Text" select="substring-after($Text, '&quot;')"/>
      </xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$Text"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- Top / Bottom in percent with one decimal and "%". A zero, missing or non-numeric total gives
     0.0%, so the file never holds NaN or Infinity. -->
<xsl:template name="Pct">
  <xsl:param name="Top"/>
  <xsl:param name="Bottom"/>
  <xsl:call-template name="PrettyDivPct">
    <xsl:with-param name="Numerator" select="$Top"/>
    <xsl:with-param name="Denominator" select="$Bottom"/>
  </xsl:call-template>
  <xsl:text>%</xsl:text>
</xsl:template>

<xsl:template name="PrettyDivPct">
  <xsl:param name="Numerator"/>
  <xsl:param name="Denominator"/>
  <xsl:variable name="n" select="number($Numerator)"/>
  <xsl:variable name="d" select="number($Denominator)"/>
  <xsl:choose>
    <xsl:when test="not($d &gt; 0 or $d &lt; 0) or string($n) = 'NaN'">0.0</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number(round($n div $d * 1000) div 10, '#0.0')"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- A number as stored; a missing attribute gives 0 so that no field is left empty. (NaN is the
     one number unequal to itself: cheaper than formatting it to compare.) -->
<xsl:template name="Num">
  <xsl:param name="Value"/>
  <xsl:choose>
    <xsl:when test="not(number($Value) = number($Value))">0</xsl:when>
    <xsl:otherwise><xsl:value-of select="$Value"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="BytesDisplay">
  <xsl:param name="TempBytes"/>
  <xsl:variable name="b" select="number($TempBytes)"/>
  <!-- The unit goes by the size of the figure, so a negative one is scaled like the others. -->
  <xsl:variable name="size" select="$b * (1 - 2 * ($b &lt; 0))"/>
  <xsl:choose>
    <xsl:when test="string($b) = 'NaN'">0 B</xsl:when>
    <xsl:when test="$size &gt; 562949953421312"><xsl:value-of select="format-number(round($b div 1125899906842624 * 10) div 10, '#,##0.0')"/> PB</xsl:when>
    <xsl:when test="$size &gt; 549755813888"><xsl:value-of select="format-number(round($b div 1099511627776 * 10) div 10, '#,##0.0')"/> TB</xsl:when>
    <xsl:when test="$size &gt; 536870912"><xsl:value-of select="format-number(round($b div 1073741824 * 10) div 10, '#,##0.0')"/> GB</xsl:when>
    <xsl:when test="$size &gt; 524288"><xsl:value-of select="format-number(round($b div 1048576 * 10) div 10, '#,##0.0')"/> MB</xsl:when>
    <xsl:when test="$size &gt; 512"><xsl:value-of select="format-number(round($b div 1024 * 10) div 10, '#,##0.0')"/> KB</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number($b, '#,##0')"/> B</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="QuotedBytes">
  <xsl:param name="TempBytes"/>
  <xsl:text>"</xsl:text>
  <xsl:call-template name="BytesDisplay">
    <xsl:with-param name="TempBytes" select="$TempBytes"/>
  </xsl:call-template>
  <xsl:text>"</xsl:text>
</xsl:template>

<xsl:template name="SecondsToHhmmss">
  <xsl:param name="Seconds"/>
  <!-- The seconds as their text reads back, 0 for what is not a number ("NaN" turns into "00"):
       a number, not a result tree fragment, which would cost a document of its own per call. -->
  <xsl:variable name="s" select="number(translate(string(number($Seconds)), 'NaN', '0'))"/>
  <xsl:value-of select="format-number(floor($s div 3600), '#0')"/>
  <xsl:text>:</xsl:text>
  <xsl:value-of select="format-number(floor($s div 60) mod 60, '00')"/>
  <xsl:text>:</xsl:text>
  <xsl:value-of select="format-number(round($s mod 60 * 1000) div 1000, '00.###')"/>
</xsl:template>

<xsl:template name="HourOfDay">
  <xsl:param name="HourIndex"/>
  <xsl:choose>
    <xsl:when test="$HourIndex = 0">12 AM</xsl:when>
    <xsl:when test="$HourIndex &gt;= 1 and $HourIndex &lt;= 11 and floor($HourIndex) = $HourIndex"><xsl:value-of select="$HourIndex"/> AM</xsl:when>
    <xsl:when test="$HourIndex = 12">12 PM</xsl:when>
    <xsl:when test="$HourIndex &gt;= 13 and $HourIndex &lt;= 23 and floor($HourIndex) = $HourIndex"><xsl:value-of select="$HourIndex - 12"/> PM</xsl:when>
    <xsl:otherwise>???</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="DayNameFull">
  <xsl:param name="DayIndex"/>
  <xsl:choose>
    <xsl:when test="$DayIndex = 0">Sunday</xsl:when>
    <xsl:when test="$DayIndex = 1">Monday</xsl:when>
    <xsl:when test="$DayIndex = 2">Tuesday</xsl:when>
    <xsl:when test="$DayIndex = 3">Wednesday</xsl:when>
    <xsl:when test="$DayIndex = 4">Thursday</xsl:when>
    <xsl:when test="$DayIndex = 5">Friday</xsl:when>
    <xsl:when test="$DayIndex = 6">Saturday</xsl:when>
    <xsl:otherwise>???</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="ErrorCode">
  <xsl:param name="Code"/>
  <xsl:choose>
    <xsl:when test="$Code = 400">Bad Request</xsl:when>
    <xsl:when test="$Code = 401">Unauthorized</xsl:when>
    <xsl:when test="$Code = 402">Payment Required</xsl:when>
    <xsl:when test="$Code = 403">Forbidden</xsl:when>
    <xsl:when test="$Code = 404">Not Found</xsl:when>
    <xsl:when test="$Code = 405">Method Not Allowed</xsl:when>
    <xsl:when test="$Code = 406">Not Acceptable</xsl:when>
    <xsl:when test="$Code = 407">Proxy Authentication Required</xsl:when>
    <xsl:when test="$Code = 408">Request Timeout</xsl:when>
    <xsl:when test="$Code = 409">Conflict</xsl:when>
    <xsl:when test="$Code = 410">Gone</xsl:when>
    <xsl:when test="$Code = 411">Length Required</xsl:when>
    <xsl:when test="$Code = 412">Precondition Failed</xsl:when>
    <xsl:when test="$Code = 413">Request Entity Too Large</xsl:when>
    <xsl:when test="$Code = 414">Request-URI Too Long</xsl:when>
    <xsl:when test="$Code = 415">Unsupported Media Type</xsl:when>
    <xsl:when test="$Code = 416">Request Range Not Satisfiable</xsl:when>
    <xsl:when test="$Code = 417">Expectation Failed</xsl:when>
    <xsl:when test="$Code = 422">Unprocessable Entity</xsl:when>
    <xsl:when test="$Code = 423">Locked</xsl:when>
    <xsl:when test="$Code = 424">Failed Dependency</xsl:when>
    <xsl:when test="$Code = 426">Upgrade Required</xsl:when>
    <xsl:when test="$Code = 500">Internal Server Error</xsl:when>
    <xsl:when test="$Code = 501">Not Implemented</xsl:when>
    <xsl:when test="$Code = 502">Bad Gateway</xsl:when>
    <xsl:when test="$Code = 503">Service Unavailable</xsl:when>
    <xsl:when test="$Code = 504">Gateway Timeout</xsl:when>
    <xsl:when test="$Code = 505">HTTP Version Not Supported</xsl:when>
    <xsl:when test="$Code = 507">Insufficient Storage</xsl:when>
    <xsl:when test="$Code = 510">Not Extended</xsl:when>
    <xsl:otherwise>Unknown Error</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="QuotedErrorCode">
  <xsl:param name="Code"/>
  <xsl:text>"</xsl:text>
  <xsl:call-template name="ErrorCode">
    <xsl:with-param name="Code" select="$Code"/>
  </xsl:call-template>
  <xsl:text>"</xsl:text>
</xsl:template>

<xsl:template name="QuotedDayName">
  <xsl:param name="DayIndex"/>
  <xsl:text>"</xsl:text>
  <xsl:call-template name="DayNameFull">
    <xsl:with-param name="DayIndex" select="$DayIndex"/>
  </xsl:call-template>
  <xsl:text>"</xsl:text>
</xsl:template>

<xsl:template name="ContentType">
  <xsl:param name="ContentType"/>
  <xsl:choose>
    <xsl:when test="$ContentType = 1">"Other"</xsl:when>
    <xsl:when test="$ContentType = 2">"Page"</xsl:when>
    <xsl:when test="$ContentType = 3">"Image"</xsl:when>
    <xsl:when test="$ContentType = 4">"Download"</xsl:when>
    <xsl:when test="$ContentType = 5">"Script"</xsl:when>
    <xsl:when test="$ContentType = 6">"Media File"</xsl:when>
    <xsl:when test="$ContentType = 7">"Support File"</xsl:when>
    <xsl:when test="$ContentType = 8">Private File</xsl:when>
    <xsl:when test="$ContentType = 9">Web Service</xsl:when>
    <xsl:when test="$ContentType = 10">Attack</xsl:when>
    <xsl:when test="$ContentType = 11">Ignored File</xsl:when>
    <xsl:otherwise>"Unknown"</xsl:otherwise>
  </xsl:choose>
</xsl:template>


<!-- The day's total seconds divided by the visits of all days, rounded (0 without visits). -->
<xsl:template name="AvgVisitSeconds">
  <xsl:param name="Total"/>
  <xsl:variable name="v" select="number($ReportTotals/Visits)"/>
  <xsl:choose>
    <xsl:when test="$v &gt; 0 and string(number($Total)) != 'NaN'"><xsl:value-of select="round($Total div $v)"/></xsl:when>
    <xsl:otherwise>0</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="AvgVisitDisplay">
  <xsl:param name="Total"/>
  <xsl:call-template name="SecondsToHhmmss">
    <xsl:with-param name="Seconds"><xsl:call-template name="AvgVisitSeconds"><xsl:with-param name="Total" select="$Total"/></xsl:call-template></xsl:with-param>
  </xsl:call-template>
</xsl:template>

</xsl:stylesheet>
